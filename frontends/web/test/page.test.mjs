// The web page end to end, in headless Chromium: the page served from a plain static server on
// localhost, checked against the desktop build run headless with the same keys.
//
//   ZURG_WEB_DIR     the built page (build-web/web)
//   ZURG_NATIVE      the desktop build's zurg
//   ZURG_IDLE_SECONDS  how long to measure the idle menu (default 20)
//   ZURG_SHOTS       a folder for screenshots of the page (optional)
//   ZURG_DOS_EXE     the desktop build's zurg02.exe, which the page offers (no link when empty)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const webDir = process.env.ZURG_WEB_DIR;
const nativeZurg = process.env.ZURG_NATIVE;
const idleSeconds = Number(process.env.ZURG_IDLE_SECONDS || 20);
const shotDir = process.env.ZURG_SHOTS || '';
const dosExe = process.env.ZURG_DOS_EXE || '';
const pageFiles = ['index.html', 'main.js', 'zurg.js', 'zurg.wasm'];

// The colours of the 16-colour palette the reader uses (0xRRGGBB).
const GREEN = 0x00aa00;  // colour 2: menu entries, lower-case text
const CYAN = 0x00aaaa;   // colour 3: the highlighted entry, punctuation
const LIGHT_GREEN = 0x55ff55;  // colour 10: capitals
const LIGHT_CYAN = 0x55ffff;   // colour 11: digits
// Rows of 16 scan lines. Above row 5 the logo pulses and the scroller runs: they follow the
// clock, so comparisons with the desktop build start at row 5.
const STILL_FROM_Y = 5 * 16;
// The scroller: 16 cells of row 2 from column 51, drawn in the pulsing colour 15. While the menu
// waits it and the logo's glints are all that changes on the screen: [x, y, w, h].
const SCROLLER = [51 * 8, 2 * 16, 16 * 8, 16];
// The cells the logo covers (x 101-236, y 24-73): its glints pulse in colour 15 too. [x, y, w, h]
const LOGO_CELLS = [12 * 8, 1 * 16, 18 * 8, 4 * 16];

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch {}
  }
  throw new Error(`${name} is not on PATH`);
}

// A plain static server for the page's folder; it notes every path asked for.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const asked = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    asked.push(url.pathname);
    const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.join(dir, name);
    if (name.includes('/') || name.startsWith('.') || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, asked })));
}

// The desktop build through the same steps: its screens, its state in the viewer and its saved
// article; and the articles exported as text, for what the page's text layer should say.
function runNative(dir) {
  const keys = 'wait:1000 shot:menu.png Down wait:200 shot:menu2.png Enter wait:300 shot:viewer.png ' +
               'state:viewer.json F1 wait:300 Esc Esc wait:500 shot:exit.png';
  execFileSync(nativeZurg, ['--headless', '--keys', keys], { cwd: dir });
  execFileSync(nativeZurg, ['--export', 'text'], { cwd: dir });
  const read = (f) => fs.readFileSync(path.join(dir, f));
  const index = read('text/index.txt').toString('utf8').trimEnd().split('\n').map((l) => l.split('\t'));
  return {
    menu: read('menu.png'), menu2: read('menu2.png'), viewer: read('viewer.png'), exit: read('exit.png'),
    saved: read('zurg02_1.txt'),
    viewerRows: JSON.parse(read('viewer.json')).screen_text,
    entries: index.map(([, title, byline]) => ({ title, byline })),
    article: (i) => read(`text/${index[i][0]}`).toString('utf8').split('\n'),
  };
}

// What the text layer holds for lines [from, to) of an article: the lines, blank ones at the end
// left off; and what is said of them: the lines that are not blank.
const pageText = (lines, from, to) => {
  const page = lines.slice(from, to).map((l) => l.trimEnd());
  while (page.length && page[page.length - 1] === '') page.pop();
  return page.join('\n');
};
const saidOf = (lines, from, to) => lines.slice(from, to).map((l) => l.trimEnd()).filter((l) => l.trim()).join('\n');

// Page-side helpers, installed before the page's own scripts: the time of the first frame that
// shows the menu, and reading or comparing the canvas.
function installProbe() {
  // Every breach of the page's content security policy, as the browser reports it.
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__violations.push(`${e.effectiveDirective} refused ${e.blockedURI || '(inline)'}`);
  });
  // Audio contexts made and tones started, for the bell.
  window.__audioContexts = 0;
  window.__tones = 0;
  const Audio = window.AudioContext;
  window.AudioContext = class extends Audio {
    constructor(...args) {
      super(...args);
      window.__audioContexts++;
    }
    createOscillator() {
      window.__tones++;
      return super.createOscillator();
    }
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.__menuAt = null;
  const rgbAt = (d, w, x, y) => (d[(y * w + x) * 4] << 16) | (d[(y * w + x) * 4 + 1] << 8) | d[(y * w + x) * 4 + 2];
  // Which of the two menu colours the text of a row of cells shows.
  window.__rowColours = (d, w, row) => {
    const seen = new Set();
    for (let y = row * 16; y < row * 16 + 16; ++y) {
      for (let x = 0; x < w; ++x) {
        const c = rgbAt(d, w, x, y);
        if (c) seen.add(c);
      }
    }
    return [...seen];
  };
  // The rectangle of the canvas each call changed: [x, y, w, h] in the canvas, the dirty
  // rectangle (clipped to the image) when there is one.
  window.__puts = [];
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const [dx = 0, dy = 0, x = 0, y = 0, w = image.width, h = image.height] = rest;
    const x0 = Math.max(0, x), y0 = Math.max(0, y);
    const x1 = Math.min(image.width, x + w), y1 = Math.min(image.height, y + h);
    window.__puts.push([dx + x0, dy + y0, Math.max(0, x1 - x0), Math.max(0, y1 - y0)]);
    if (window.__menuAt === null && image.height === 480) {
      const colours = window.__rowColours(image.data, image.width, 8);
      if (colours.length === 1 && colours[0] === 0x00aaaa) window.__menuAt = performance.now();
    }
    return put.call(this, image, ...rest);
  };
  window.__canvasData = () => {
    const c = document.getElementById('screen');
    return { w: c.width, h: c.height, d: c.getContext('2d').getImageData(0, 0, c.width, c.height).data };
  };
  // Pixels that differ from a PNG of the same size, from scan line `fromY` on, leaving out the
  // rectangles in `skip`; -1 when the sizes differ.
  // The PNG comes as base64 and is decoded from memory, so that the probe loads nothing the
  // page's policy would have to allow.
  window.__differences = async (base64, fromY, skip) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const { w, h, d } = window.__canvasData();
    if (img.width !== w || img.height !== h) return -1;
    const ref = new OffscreenCanvas(w, h).getContext('2d');
    ref.drawImage(img, 0, 0);
    const r = ref.getImageData(0, 0, w, h).data;
    let n = 0;
    for (let y = fromY; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        if (skip.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1)) continue;
        const i = (y * w + x) * 4;
        if (d[i] !== r[i] || d[i + 1] !== r[i + 1] || d[i + 2] !== r[i + 2]) ++n;
      }
    }
    return n;
  };
}

const base64 = (png) => png.toString('base64');

// The policy the page carries: nothing but its own script, module and wasm, its inline style,
// and the data: icon that keeps the browser from asking for /favicon.ico.
const POLICY = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; " +
               "style-src 'unsafe-inline'; img-src data:";

describe('the web page', () => {
  let browser, page, site, native, origin, work;
  const refusals = [];  // the browser's console messages about the policy
  const figures = [];

  // Waits until the canvas matches the desktop build's screen (from STILL_FROM_Y on unless told).
  async function untilLike(png, { fromY = STILL_FROM_Y, skip = [], timeout = 10000 } = {}) {
    const url = base64(png);
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      last = await page.evaluate(({ url, fromY, skip }) => window.__differences(url, fromY, skip), { url, fromY, skip });
      if (last === 0) return;
      await page.waitForTimeout(50);
    }
    assert.fail(`the canvas still differs from the desktop build's screen: ${last === -1 ? 'its size' : `${last} pixels`}`);
  }
  // The text layer through the accessibility tree: what the polite live region says now, waited
  // for until it is `want`.
  async function untilSaid(want, timeout = 5000) {
    const status = page.getByRole('status');
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      last = (await status.count()) === 1 ? await status.textContent() : `${await status.count()} status regions`;
      if (last === want) break;
      await page.waitForTimeout(50);
    }
    assert.equal(last, want, 'what the live region says');
    assert.equal(await axText('status'), want, 'what the accessibility tree gives a screen reader');
  }
  // Chromium's own accessibility tree (what a screen reader is given): the nodes of these roles,
  // as role, name and the properties asked for.
  async function axNodes(roles, props = []) {
    const cdp = await page.context().newCDPSession(page);
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    return nodes.filter((n) => !n.ignored && roles.includes(n.role?.value)).map((n) => {
      const o = { role: n.role.value, name: n.name?.value ?? '' };
      for (const p of props) o[p] = (n.properties || []).find((q) => q.name === p)?.value.value;
      return o;
    });
  }
  // The text under the first node of `role` (and `name`) in Chromium's accessibility tree: its
  // static texts, in order, joined by line ends.
  async function axText(role, name) {
    const cdp = await page.context().newCDPSession(page);
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const top = nodes.find((n) => !n.ignored && n.role?.value === role && (name === undefined || n.name?.value === name));
    if (!top) return null;
    const texts = [];
    const walk = (n) => {
      if (!n.ignored && n.role?.value === 'StaticText') texts.push(n.name?.value ?? '');
      else for (const c of n.childIds || []) walk(byId.get(c));
    };
    walk(top);
    return texts.join('\n');
  }
  const rowColours = (row) => page.evaluate((row) => {
    const { w, d } = window.__canvasData();
    return window.__rowColours(d, w, row);
  }, row);
  const shot = async (name) => {
    if (shotDir) await page.screenshot({ path: path.join(shotDir, name) });
  };
  // Main-thread time of the page (CDP's TaskDuration, seconds), and CPU time of every browser
  // process (seconds), both since some start.
  async function cpuNow(cdp) {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return { task: metrics.find((m) => m.name === 'TaskDuration').value, all: browserCpuSeconds(), wall: Date.now() / 1000 };
  }

  before(async () => {
    assert.ok(webDir && nativeZurg, 'ZURG_WEB_DIR and ZURG_NATIVE name the page and the desktop build');
    for (const f of pageFiles) assert.ok(fs.existsSync(path.join(webDir, f)), `${f} is built`);
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'zurg-web-'));
    native = runNative(work);
    site = await serve(webDir);
    origin = `http://127.0.0.1:${site.server.address().port}`;
    browser = await chromium.launch({
      executablePath: onPath('chromium'),
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync'],
    });
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1000 } });
    page = await context.newPage();
    await page.addInitScript(installProbe);
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    page.on('console', (m) => {
      if (/Content Security Policy/i.test(m.text())) refusals.push(m.text());
    });
  });

  after(async () => {
    if (figures.length) console.log(figures.join('\n'));
    await browser?.close();
    site?.server.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  it('starts the issue at once: the menu with the first article highlighted, as on the desktop', async () => {
    await page.goto(origin + '/');
    await page.waitForFunction(() => window.__menuAt !== null, null, { timeout: 15000 });
    const menuAt = await page.evaluate(() => window.__menuAt);
    figures.push(`first frame of the menu: ${menuAt.toFixed(0)} ms after navigation`);
    await untilLike(native.menu);
    // Sound waits for the first key, as browsers require.
    assert.equal(await page.evaluate(() => window.__audioContexts), 0);
    assert.deepEqual(await rowColours(8), [CYAN]);
    for (let row = 9; row < 18; ++row) assert.deepEqual(await rowColours(row), [GREEN], `menu row ${row}`);
    // Crisp whole-number scale, centred.
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, style: getComputedStyle(document.getElementById('screen')).imageRendering };
    });
    assert.deepEqual(box, { x: 0, y: 20, w: 1280, h: 960, style: 'pixelated' });
    await shot('menu.png');
  });

  it('gives screen readers the list of articles, the highlighted one said, out of sight', async () => {
    const first = native.entries[0];
    await untilSaid(`Articles. ${first.title}, ${first.byline} (1 of ${native.entries.length})`);
    const list = page.getByRole('region', { name: 'Articles' }).getByRole('listitem');
    assert.deepEqual(await list.allTextContents(), native.entries.map((e) => `${e.title}, ${e.byline}`));
    assert.equal(await page.locator('#menu-list li[aria-current="true"]').textContent(), `${first.title}, ${first.byline}`);
    // The keys go to the canvas as an application (a screen reader passes them on), the live
    // region is polite, and nothing of the layer is in sight.
    const [app] = await axNodes(['application'], ['focused', 'describedby']);
    assert.equal(app.name, 'ZuRG issue 2');
    assert.equal(app.focused, true);
    const [status] = await axNodes(['status'], ['live']);
    assert.equal(status.live, 'polite');
    for (const id of ['text-layer', 'announce']) {
      const b = await page.locator(`#${id}`).boundingBox();
      assert.ok(b.width <= 1 && b.height <= 1, `#${id} is ${b.width} x ${b.height}`);
    }
  });

  it('animates in real time: the logo pulses and the scroller moves between frames', async () => {
    const top = () => page.evaluate(() => {
      const { w, d } = window.__canvasData();
      return Array.from(d.subarray(0, w * 4 * 80)).join(',');
    });
    // The pulse is a triangle of 0.58 s, so two looks a set time apart may by chance find the same
    // level: look a few times.
    const first = await top();
    let changed = false;
    for (let i = 0; i < 10 && !changed; ++i) {
      await page.waitForTimeout(100);
      changed = (await top()) !== first;
    }
    assert.ok(changed, 'the top of the screen stayed the same for a second');
  });

  it('Down moves the highlight; the page keeps the arrow from scrolling only while the canvas has focus', async () => {
    await page.evaluate(() => {
      window.__prevented = [];
      window.addEventListener('keydown', (e) => window.__prevented.push(e.defaultPrevented));
    });
    await page.keyboard.press('ArrowDown');
    await untilLike(native.menu2);
    assert.deepEqual(await rowColours(8), [GREEN]);
    assert.deepEqual(await rowColours(9), [CYAN]);
    const second = native.entries[1];
    await untilSaid(`${second.title}, ${second.byline} (2 of ${native.entries.length})`);
    // Focus elsewhere: the key is the browser's and the machine does not see it.
    await page.evaluate(() => document.getElementById('screen').blur());
    try {
      await page.keyboard.press('ArrowDown');
      await page.waitForTimeout(200);
      assert.deepEqual(await rowColours(9), [CYAN]);
      assert.deepEqual(await page.evaluate(() => window.__prevented), [true, false]);
    } finally {
      await page.click('#screen');
    }
  });

  it('Enter opens the article in the viewer, coloured as on the desktop', async () => {
    await page.keyboard.press('Enter');
    await untilLike(native.viewer);
    const colours = new Set();
    for (let row = 8; row < 28; ++row) for (const c of await rowColours(row)) colours.add(c);
    for (const c of [GREEN, CYAN, LIGHT_GREEN, LIGHT_CYAN]) assert.ok(colours.has(c), `text colour ${c.toString(16)}`);
    await shot('viewer.png');
    // The text layer: the header fields as the region's name and heading, the 20 lines as text,
    // and both said once.
    const lines = native.article(1);
    const head = `${native.viewerRows[6].slice(15, 31).trim()}, ${native.viewerRows[6].slice(54, 70).trim()}`;
    await untilSaid(`${head}.\n${saidOf(lines, 0, 20)}`);
    const region = page.getByRole('region', { name: head });
    assert.equal(await region.getByRole('heading', { level: 2 }).textContent(), head);
    assert.equal(await region.locator('pre').textContent(), pageText(lines, 0, 20));
    assert.equal(await axText('region', head), `${head}\n${pageText(lines, 0, 20)}`);
    assert.equal(await page.getByRole('region', { name: 'Articles' }).count(), 0, 'the list is gone');
  });

  it('PgDn: the next 20 lines in the text layer, said once; Down says the one line that came in', async () => {
    const lines = native.article(1);
    await page.keyboard.press('PageDown');
    await untilSaid(saidOf(lines, 20, 40));
    const pre = page.locator('#article-lines');
    assert.equal(await pre.textContent(), pageText(lines, 20, 40));
    assert.ok((await axText('region')).endsWith(pageText(lines, 20, 40)), 'the region in the accessibility tree');
    await page.keyboard.press('ArrowDown');
    await untilSaid(saidOf(lines, 40, 41) || 'blank');
    assert.equal(await pre.textContent(), pageText(lines, 21, 41));
    await page.keyboard.press('ArrowUp');
    await untilSaid(saidOf(lines, 20, 21) || 'blank');
    // While the article waits, the scroller runs on: nothing more is said.
    await page.evaluate(() => {
      window.__said = 0;
      new MutationObserver(() => window.__said++).observe(document.getElementById('announce'),
                                                          { childList: true, subtree: true, characterData: true });
    });
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.__said), 0);
  });

  it('"show text" shows the layer for anyone to read, select and copy; keys still go to the reader', async () => {
    const lines = native.article(1);
    const toggle = page.getByRole('button', { name: 'show text' });
    await toggle.click();
    assert.equal(await page.getByRole('button', { name: 'hide text' }).getAttribute('aria-pressed'), 'true');
    const box = await page.locator('#text-layer').boundingBox();
    assert.ok(box.width > 400 && box.height > 400, `the layer is ${box.width} x ${box.height}`);
    const selected = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('article-lines'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return getSelection().toString();
    });
    assert.equal(selected, pageText(lines, 20, 40));
    await shot('text-layer.png');
    await page.getByRole('button', { name: 'hide text' }).click();
    assert.ok((await page.locator('#text-layer').boundingBox()).width <= 1);
    await page.click('#screen');
    await page.keyboard.press('PageUp');
    await untilSaid(saidOf(lines, 0, 20));
  });

  it('F1 downloads zurg02_1.txt with exactly the bytes the desktop build saves, and rings the bell', async () => {
    const audio = await page.evaluate(() => [window.__audioContexts, window.__tones]);
    assert.deepEqual(audio, [1, 0], 'the first key made the one audio context, and nothing rang yet');
    const download = page.waitForEvent('download');
    await page.keyboard.press('F1');
    const d = await download;
    // The reader beeps after every save.
    await page.waitForFunction(() => window.__tones === 1, null, { timeout: 2000 });
    assert.equal(d.suggestedFilename(), 'zurg02_1.txt');
    const file = path.join(work, 'downloaded.txt');
    await d.saveAs(file);
    const bytes = fs.readFileSync(file);
    assert.ok(native.saved.length > 1000 && native.saved[native.saved.length - 1] === 0xff);
    assert.ok(bytes.equals(native.saved), `the download (${bytes.length} bytes) is the desktop's file (${native.saved.length})`);
  });

  it('Escape twice ends the program on the exit screen in text mode; Enter starts it again', async () => {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    // The cursor's cell blinks with the clock: left out.
    await untilLike(native.exit, { fromY: 0, skip: [[0, 23 * 16, 8, 24 * 16]] });
    const notice = page.locator('#notice');
    await notice.waitFor({ state: 'visible' });
    assert.match(await notice.textContent(), /start again/);
    await shot('exit.png');
    await page.keyboard.press('Enter');
    await notice.waitFor({ state: 'hidden' });
    await untilLike(native.menu);
  });

  it('breaks none of its content security policy through the menu, an article, F1 and the exit screen', async () => {
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    assert.deepEqual(refusals, []);
    const policy = await page.evaluate(() =>
      document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content'));
    assert.equal(policy, POLICY);
  });

  it('translates the browser\'s keys into the PC keyboard\'s', async () => {
    const SHIFT = 1, CTRL = 2, ALT = 4, NUM = 8;
    const cases = [
      ['ArrowUp', 0, 'Up'], ['ArrowDown', 0, 'Down'], ['PageDown', 0, 'PgDn'], ['Home', CTRL, 'Ctrl+Home'],
      ['Enter', 0, 'Enter'], ['NumpadEnter', 0, 'KpEnter'], ['Escape', 0, 'Esc'], ['F1', 0, 'F1'],
      ['F1', SHIFT, 'Shift+F1'], ['F10', ALT, 'Alt+F10'], ['KeyA', 0, 'a'], ['KeyA', SHIFT, 'Shift+a'],
      ['KeyA', CTRL | SHIFT, 'Ctrl+a'], ['KeyA', CTRL | ALT, 'Alt+a'], ['Digit2', SHIFT, 'Shift+2'],
      ['Digit1', CTRL, 'Ctrl+1'], ['Numpad8', 0, 'Kp8'], ['Numpad8', NUM, 'Shift+Kp8'], ['Numpad8', NUM | SHIFT, 'Kp8'],
      ['NumpadDecimal', NUM, 'Shift+KpDot'], ['F11', 0, ''], ['F12', 0, ''], ['ShiftLeft', SHIFT, ''], ['IntlBackslash', 0, ''],
    ];
    const got = await page.evaluate((cases) => cases.map(([code, held]) => window.zurg.keyName(code, held)), cases);
    assert.deepEqual(got, cases.map((c) => c[2]));
  });

  it('names in its head the version the desktop build prints', async () => {
    const printed = execFileSync(nativeZurg, ['--version'], { encoding: 'utf8' }).trim();
    assert.match(printed, /^zurg \d+\.\d+\.\d+$/);
    assert.equal(await page.getAttribute('meta[name="generator"]', 'content'), printed);
  });

  it('asks for nothing but its own files', () => {
    const own = new Set(['/', ...pageFiles.map((f) => `/${f}`)]);
    assert.deepEqual(site.asked.filter((p) => !own.has(p)), []);
    assert.ok(site.asked.includes('/zurg.wasm'));
    const sizes = pageFiles.map((f) => fs.statSync(path.join(webDir, f)).size);
    figures.push(`page size: ${pageFiles.map((f, i) => `${f} ${sizes[i]}`).join(', ')}; ` +
                 `${sizes.reduce((a, b) => a + b, 0)} bytes in all`);
  });

  it(`idles in the menu (${idleSeconds} s), and runs nothing in a background tab`, async () => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.evaluate(() => { window.__puts = []; });
    await page.evaluate(() => {
      window.__said = 0;
      new MutationObserver(() => window.__said++).observe(document.getElementById('announce'),
                                                          { childList: true, subtree: true, characterData: true });
    });
    const a = await cpuNow(cdp);
    await page.waitForTimeout(idleSeconds * 1000);
    const b = await cpuNow(cdp);
    // The scroller and the pulse are never said.
    assert.equal(await page.evaluate(() => window.__said), 0, 'the live region changed while the menu waited');
    const puts = await page.evaluate(() => window.__puts);
    const wall = b.wall - a.wall;
    const main = (b.task - a.task) / wall;
    const pixels = puts.reduce((n, [, , w, h]) => n + w * h, 0);
    figures.push(`idle in the menu over ${wall.toFixed(1)} s: page main thread ${(100 * main).toFixed(1)}% busy, ` +
                 `all browser processes ${(100 * (b.all - a.all) / wall).toFixed(1)}% of one core, ` +
                 `${(puts.length / wall).toFixed(1)} frames a second, ${(pixels / Math.max(1, puts.length)).toFixed(0)} ` +
                 'pixels put in each');
    // The pulse goes on being shown, and each frame puts on the canvas no more than what it
    // changes: the scroller and the logo's glints, drawn in the pulsing colour (one rectangle round
    // both), from the logo's left edge to the scroller's right.
    assert.ok(puts.length >= 10 * wall, `${puts.length} frames in ${wall.toFixed(1)} s`);
    const [sx, sy, sw, sh] = SCROLLER;
    const [lx, ly] = LOGO_CELLS;
    const outside = puts.filter(([x, y, w, h]) => x < lx || y < ly || x + w > sx + sw || y + h > sy + sh);
    assert.deepEqual(outside.slice(0, 3), [], `${outside.length} of ${puts.length} frames put more than the scroller and the logo`);
    // With only the scroller sent, the thread is about 7% busy on two cores (11%, with the whole
    // browser at twice the CPU, when whole frames went to the canvas), most of it Chromium's own
    // work for a canvas that changes at every frame; a busy loop would keep it busy all the time.
    assert.ok(main < 0.15, `the page's thread is ${(100 * main).toFixed(1)}% busy`);

    const other = await page.context().newPage();
    await other.bringToFront();
    await page.waitForTimeout(500);
    const c = await cpuNow(cdp);
    await page.waitForTimeout(3000);
    const d = await cpuNow(cdp);
    const behind = (d.task - c.task) / (d.wall - c.wall);
    figures.push(`in a background tab: page main thread ${(100 * behind).toFixed(1)}% busy`);
    assert.ok(behind < 0.05, `the page behind another tab is ${(100 * behind).toFixed(1)}% busy`);
    await other.close();
  });

  it('offers zurg02.exe for download: the desktop build\'s executable, byte for byte', async () => {
    const link = page.locator('#dos-download');
    if (!dosExe) {
      assert.equal(await link.count(), 0, 'a download link without an executable to offer');
      return;
    }
    assert.equal(await link.getAttribute('download'), 'zurg02.exe');
    const download = page.waitForEvent('download');
    await link.click();
    const d = await download;
    const file = path.join(work, 'zurg02.exe');
    await d.saveAs(file);
    const bytes = fs.readFileSync(file);
    assert.ok(bytes.subarray(0, 2).equals(Buffer.from('MZ')), 'an MZ executable');
    assert.ok(bytes.equals(fs.readFileSync(dosExe)), `the download (${bytes.length} bytes) is the desktop build's zurg02.exe`);
    figures.push(`zurg02.exe offered for download: ${bytes.length} bytes`);
  });
});

// CPU seconds used so far by every process below this one: the browser and its helpers.
function browserCpuSeconds() {
  const parent = new Map();
  const cpu = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const s = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), Number(f[1]));
      cpu.set(Number(d), Number(f[11]) + Number(f[12]));
    } catch {}
  }
  const ours = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) {
      if (!ours.has(pid) && ours.has(ppid)) {
        ours.add(pid);
        grew = true;
      }
    }
  }
  let ticks = 0;
  for (const pid of ours) if (pid !== process.pid) ticks += cpu.get(pid);
  return ticks / 100;  // USER_HZ
}
