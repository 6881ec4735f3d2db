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
  // Each address the page gives itself, with when (ms since navigation): the place the screen
  // shows, for how long a tap, a link or a search took to get there.
  window.__addresses = [];
  for (const name of ['pushState', 'replaceState']) {
    const set = History.prototype[name];
    History.prototype[name] = function (...args) {
      const r = set.apply(this, args);
      window.__addresses.push([location.hash, performance.now()]);
      return r;
    };
  }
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
  // The frame as the machine shows it, before the page scales it.
  window.__canvasData = () => {
    const c = window.zurg.source;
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
    // As large as fits below the page's bar, 4:3, centred.
    const { stage, room } = await page.evaluate(() => {
      const box = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
      };
      return { stage: box('stage'), room: box('room') };
    });
    assert.ok(Math.abs(stage.w - 1280) < 1 && Math.abs(stage.h - 960) < 1, `the picture is ${stage.w} x ${stage.h}`);
    assert.ok(Math.abs(stage.y - room.y - (room.h - stage.h) / 2) < 1, 'centred in the room below the bar');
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
      // Focused without a click: a click on the list opens the entry under it.
      await page.focus('#screen');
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
    // Beside the picture, which has made room for it, and the keys still the reader's.
    const stage = await page.locator('#stage').boundingBox();
    assert.ok(box.x >= stage.x + stage.width - 0.5, `the layer at x ${box.x}, the picture to ${stage.x + stage.width}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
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

    // The floor: a bare page that does what any page showing this animation must, a canvas of
    // the same size on which the same rectangle changes at every display refresh, put on a frame
    // of the machine's size and scaled to the shown one. The page's cost is told against it.
    const floor = await page.context().newPage();
    await floor.setContent('<body style="margin:0;background:#000"><canvas id="c"></canvas></body>');
    const shownSize = await page.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height]);
    const rect = puts.length ? puts[puts.length - 1] : SCROLLER;
    await floor.evaluate(([[w, h], [x, y, rw, rh]]) => {
      const c = document.getElementById('c');
      [c.width, c.height] = [w, h];
      const source = document.createElement('canvas');
      [source.width, source.height] = [640, 480];
      const s = source.getContext('2d', { alpha: false }), d = c.getContext('2d', { alpha: false });
      const image = new ImageData(rw, rh);
      let n = 0;
      const tick = () => {
        image.data.fill(++n & 255);
        s.putImageData(image, x, y);
        d.save();
        d.beginPath();
        d.rect((x - 1) * (w / 640), (y - 1) * (h / 480), (rw + 2) * (w / 640), (rh + 2) * (h / 480));
        d.clip();
        d.drawImage(source, 0, 0, w, h);
        d.restore();
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    }, [shownSize, rect]);
    const floorCdp = await floor.context().newCDPSession(floor);
    await floorCdp.send('Performance.enable');
    const e = await cpuNow(floorCdp);
    await floor.waitForTimeout((idleSeconds * 1000) / 2);
    const f = await cpuNow(floorCdp);
    const floorWall = f.wall - e.wall;
    figures.push(`the canvas floor over ${floorWall.toFixed(1)} s: its main thread ${(100 * (f.task - e.task) / floorWall).toFixed(1)}% busy, ` +
                 `all browser processes ${(100 * (f.all - e.all) / floorWall).toFixed(1)}% of one core ` +
                 `(the page: ${(main / ((f.task - e.task) / floorWall)).toFixed(2)} times its main thread)`);
    await floor.close();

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

// The pointer, the key bar, links, search, the place kept and the layout, on a phone and at other
// sizes: each profile a browser context of its own.
const PHONE = { viewport: { width: 393, height: 851 }, deviceScaleFactor: 2.75, hasTouch: true, isMobile: true };
const sized = (width, height, deviceScaleFactor) => ({ viewport: { width, height }, deviceScaleFactor });

describe('the web page by finger, link and search, at any size', () => {
  let browser, site, origin, native, work;
  const figures = [];

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'zurg-web-'));
    native = runNative(work);
    site = await serve(webDir);
    origin = `http://127.0.0.1:${site.server.address().port}`;
    browser = await chromium.launch({ executablePath: onPath('chromium'), args: ['--disable-gpu', '--no-first-run'] });
  });
  after(async () => {
    if (figures.length) console.log(figures.join('\n'));
    await browser?.close();
    site?.server.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  // A page in a context of its own, once the menu is on the canvas.
  async function open(profile, address = '/', context = null) {
    const ctx = context || (await browser.newContext({ acceptDownloads: true, ...profile }));
    const page = await ctx.newPage();
    await page.addInitScript(installProbe);
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    await page.goto(origin + address);
    await page.waitForFunction(() => window.__menuAt !== null && window.zurg, null, { timeout: 15000 });
    return page;
  }
  const hash = (page) => page.evaluate(() => location.hash);
  const now = (page) => page.evaluate(() => performance.now());
  // When the page first gave itself the address `want` (after `since`, ms since navigation).
  const reached = (page, want, since = 0) => page.evaluate(([want, since]) =>
    window.__addresses.find(([h, t]) => h === want && t >= since)?.[1], [want, since]);
  async function until(page, what, want, timeout = 5000) {
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      last = await what();
      if (last === want) return;
      await page.waitForTimeout(30);
    }
    assert.equal(last, want);
  }
  const untilAt = (page, want) => until(page, () => hash(page), want);
  // What the text layer shows: "menu", or the lines of the article's window.
  const shown = (page) => page.evaluate(() => (document.getElementById('menu-text').hidden
    ? document.getElementById('article-lines').textContent : 'menu'));
  const untilMenu = (page) => until(page, () => shown(page), 'menu');
  const said = (page) => page.evaluate(() => document.getElementById('announce').textContent);
  // The centre of a cell of the machine's screen, in CSS px.
  async function cell(page, row, col) {
    const r = await page.locator('#stage').boundingBox();
    return { x: r.x + ((col * 8 + 4) / 640) * r.width, y: r.y + ((row * 16 + 8) / 480) * r.height };
  }
  // A finger along `points` (CSS px), `ms` between moves, held still `hold` ms before it lifts:
  // the events carry those times, so that the speed of a flick does not hang on the test's pace.
  async function touch(page, points, ms, hold = 0) {
    const cdp = await page.context().newCDPSession(page);
    const at = ({ x, y }) => [{ x, y, id: 1 }];
    const t0 = Date.now() / 1000;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]), timestamp: t0 });
    for (let i = 1; i < points.length; ++i) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(points[i]), timestamp: t0 + (i * ms) / 1000 });
    }
    const end = t0 + ((points.length - 1) * ms + hold) / 1000;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [], timestamp: end });
    await cdp.detach();
  }
  // `cells` rows up (negative: down) from a cell, in `steps` moves.
  const drag = async (page, from, cells, steps) => {
    const r = await page.locator('#stage').boundingBox();
    const start = await cell(page, ...from);
    const dy = ((cells * 16) / 480) * r.height;
    return Array.from({ length: steps + 1 }, (_, i) => ({ x: start.x, y: start.y - (dy * i) / steps }));
  };
  const frame = (page) => page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const c = document.getElementById('screen');
    // The focus ring's width: the spread of the stage's shadow while the reader has the keys.
    const ring = document.getElementById('stage').classList.contains('focused')
      ? Number(getComputedStyle(document.getElementById('stage')).boxShadow.match(/(\d+(?:\.\d+)?)px\s*$/)?.[1] ?? 0) : 0;
    return { stage: box('stage'), room: box('room'), ring, canvas: [c.width, c.height], ratio: devicePixelRatio,
             layer: box('text-layer'), keys: document.getElementById('keys').hidden ? null : box('keys') };
  });
  const apart = (a, b) => a.x + a.w <= b.x + 0.5 || b.x + b.w <= a.x + 0.5 || a.y + a.h <= b.y + 0.5 || b.y + b.h <= a.y + 0.5;
  // The picture with its focus ring round it.
  const ringed = (f) => ({ x: f.stage.x - f.ring, y: f.stage.y - f.ring, w: f.stage.w + 2 * f.ring, h: f.stage.h + 2 * f.ring });
  // Rows of the machine's frame with something drawn that no row of the canvas over them shows
  // at a third of their brightness or more.
  const lostRows = (page) => page.evaluate(() => {
    const src = window.zurg.source;
    const s = src.getContext('2d').getImageData(0, 0, src.width, src.height).data;
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rowLight = (data, w, y) => {
      let n = 0;
      for (let x = 0; x < w; ++x) n += data[(y * w + x) * 4] + data[(y * w + x) * 4 + 1] + data[(y * w + x) * 4 + 2];
      return n;
    };
    const scale = c.height / src.height, across = c.width / src.width;
    const lost = [];
    for (let y = 0; y < src.height; ++y) {
      const light = rowLight(s, src.width, y);
      if (!light) continue;
      let best = 0;
      for (let j = Math.floor(y * scale); j < Math.min(c.height, Math.ceil((y + 1) * scale)); ++j) best = Math.max(best, rowLight(d, c.width, j));
      if (best < (light * across) / 3) lost.push(y);
    }
    return lost;
  });

  it('fills any viewport in proportion, at device pixels, every glyph row kept; the layer beside or below', async () => {
    for (const [name, profile, beside] of [['1280x800 at 1', sized(1280, 800, 1), true], ['1280x800 at 2', sized(1280, 800, 2), true],
      ['600x400 at 1', sized(600, 400, 1), false], ['600x400 at 2', sized(600, 400, 2), false], ['phone', PHONE, false],
      ['phone in landscape', { ...PHONE, viewport: { width: 851, height: 393 } }, false]]) {
      const page = await open(profile);
      const f = await frame(page);
      assert.ok(f.ring >= 2, `${name}: a focus ring of ${f.ring} px`);
      // Room for the ring between the picture and the key bar.
      const fits = Math.min(f.room.w - (f.keys && f.room.w > f.room.h ? f.keys.w + f.ring : 0),
                            ((f.room.h - (f.keys && f.room.w <= f.room.h ? f.keys.h + f.ring : 0)) * 4) / 3);
      assert.ok(Math.abs(f.stage.w - fits) < 1.5, `${name}: the picture is ${f.stage.w} wide where ${fits} fits`);
      assert.ok(Math.abs(f.stage.w / f.stage.h - 4 / 3) < 0.01, `${name}: ${f.stage.w} x ${f.stage.h} is not 4:3`);
      assert.ok(Math.abs(f.canvas[0] - f.stage.w * f.ratio) < 1, `${name}: the canvas has ${f.canvas[0]} pixels across for ${f.stage.w} CSS px`);
      assert.deepEqual(await lostRows(page), [], `${name}: rows of the frame lost`);
      if (f.keys) assert.ok(apart(ringed(f), f.keys), `${name}: the key bar ${JSON.stringify(f.keys)} over the picture or its ring`);
      // The scanlines, where a row of the frame has two device pixels or more: darker, no row lost.
      if (f.canvas[1] >= 2 * 480) {
        const light = () => page.evaluate(() => {
          const c = document.getElementById('screen');
          return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.reduce((n, v, i) => (i % 4 === 3 ? n : n + v), 0);
        });
        const before = await light();
        await page.getByRole('button', { name: 'scanlines' }).click();
        const after = await light();
        assert.ok(after < before * 0.95, `${name}: ${after} with scanlines against ${before}`);
        assert.deepEqual(await lostRows(page), [], `${name}: rows lost under the scanlines`);
      }
      await page.getByRole('button', { name: 'show text' }).click();
      const g = await frame(page);
      assert.ok(apart(ringed(g), g.layer) && g.layer.w > 200 && g.layer.h > 100, `${name}: the layer ${JSON.stringify(g.layer)} and the picture ${JSON.stringify(g.stage)} with its ring`);
      if (g.keys) assert.ok(apart(g.keys, g.layer) && apart(g.keys, ringed(g)), `${name}: the key bar ${JSON.stringify(g.keys)} with the layer`);
      for (const b of g.keys ? await page.locator('#keys button').all() : []) {
        const r = await b.boundingBox();
        assert.ok(r.width >= 44 && r.height >= 44, `${name}: a key of ${r.width} x ${r.height}`);
      }
      assert.equal(g.layer.x >= g.stage.x + g.stage.w - 0.5, beside, `${name}: the layer beside the picture`);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', `${name}: the focus`);
      assert.deepEqual(await lostRows(page), [], `${name}: rows lost beside the layer`);
      if (shotDir) await page.screenshot({ path: path.join(shotDir, `layer-${name.replace(/ /g, '-')}.png`) });
      await page.context().close();
    }
  });

  it('on a phone: the key bar below the picture, a tap opens the fourth entry, a drag, a fling and a swipe', async () => {
    const page = await open(PHONE);
    const f = await frame(page);
    assert.ok(Math.abs(f.stage.w - 393) < 1 && f.stage.x < 1, `the picture fills the width: ${JSON.stringify(f.stage)}`);
    assert.ok(f.keys && f.keys.y >= f.stage.y + f.stage.h - 0.5, `the key bar below the picture: ${JSON.stringify(f.keys)}`);
    for (const b of await page.locator('#keys button').all()) {
      const r = await b.boundingBox();
      assert.ok(r.width >= 44 && r.height >= 44, `${await b.getAttribute('aria-label')}: ${r.width} x ${r.height}`);
      assert.ok((await b.getAttribute('aria-label')).length > 3);
    }
    if (shotDir) await page.screenshot({ path: path.join(shotDir, 'phone-menu.png') });
    const tap = await cell(page, 8 + 3, 20);
    const tapped = await now(page);
    await page.touchscreen.tap(tap.x, tap.y);
    await untilAt(page, '#3:1');
    figures.push(`a tap on the fourth entry to article 3 on the screen: ${((await reached(page, '#3:1', tapped)) - tapped).toFixed(0)} ms`);
    const lines = native.article(3);
    await until(page, () => shown(page), pageText(lines, 0, 20));
    // Five rows dragged slowly and held: five lines on.
    await touch(page, await drag(page, [20, 40], 5.5, 10), 40, 300);
    await untilAt(page, '#3:6');
    // Three rows flicked: three lines and a page.
    await touch(page, await drag(page, [22, 40], 3.5, 3), 10);
    await untilAt(page, '#3:29');
    await until(page, () => shown(page), pageText(lines, 28, 48));
    // Down again, slowly: the text follows the finger back.
    await touch(page, await drag(page, [12, 40], -4.5, 8), 40, 300);
    await untilAt(page, '#3:25');
    // A swipe to the left: the next article.
    const from = await cell(page, 18, 60), to = await cell(page, 18, 30);
    await touch(page, Array.from({ length: 7 }, (_, i) => ({ x: from.x + ((to.x - from.x) * i) / 6, y: from.y })), 20);
    await untilAt(page, '#4:1');
    // The picture and the key bar, as docs/web-phone.png shows them.
    if (shotDir) await page.screenshot({ path: path.join(shotDir, 'phone-article.png'), clip: { x: 0, y: 0, width: 393, height: f.keys.y + f.keys.h } });
    await page.context().close();
  });

  it('on a phone: every key of the bar, the focus kept with the reader', async () => {
    const page = await open(PHONE, '/#4');
    await untilAt(page, '#4:1');
    const press = (name) => page.getByRole('button', { name, exact: true }).tap();
    const steps = [['Page down', '#4:21'], ['Page up', '#4:1'], ['Next article', '#5:1'], ['Previous article', '#4:1']];
    for (const [name, want] of steps) {
      await press(name);
      await untilAt(page, want);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', `the focus after ${name}`);
    }
    await press('End of the article');
    await until(page, async () => Number((await hash(page)).split(':')[1]) > 21, true);
    await press('Top of the article');
    await untilAt(page, '#4:1');
    const download = page.waitForEvent('download');
    await press('Save the article (F1)');
    assert.equal((await download).suggestedFilename(), 'zurg02_4.txt');
    await page.locator('#toasts').getByText('saved zurg02_4.txt').waitFor();
    await press('Back to the list (Escape)');
    await untilMenu(page);
    await untilAt(page, '');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.context().close();
  });

  it('links: #7:41 opens there, the address follows, Back goes to the list, bad fragments go to the list', async () => {
    const page = await open(sized(1280, 800, 1), '/#7:41');
    await untilAt(page, '#7:41');
    const menuAt = await page.evaluate(() => window.__menuAt);
    figures.push(`the link #7:41 on the screen: ${((await reached(page, '#7:41')) - menuAt).toFixed(0)} ms after the menu's first frame`);
    const lines = native.article(7);
    await until(page, () => shown(page), pageText(lines, 40, 60));
    await page.keyboard.press('PageDown');
    await untilAt(page, '#7:61');
    await page.keyboard.press('ArrowDown');
    await untilAt(page, '#7:62');
    const entries = await page.evaluate(() => history.length);
    await page.goBack();
    await untilMenu(page);
    await untilAt(page, '');
    assert.ok(await page.evaluate(() => history.length) <= entries, 'no entry of the history per key');
    await page.goForward();
    await untilAt(page, '#7:62');
    await until(page, () => shown(page), pageText(lines, 61, 81));
    // Esc leaves the article's entry as Back would.
    await page.keyboard.press('Escape');
    await untilMenu(page);
    await untilAt(page, '');
    // Each opened afresh, as a link from elsewhere opens the page.
    for (const bad of ['#x', '#12', '#3:0', '#-1']) {
      await page.goto('about:blank');
      await page.goto(`${origin}/${bad}`);
      await page.waitForFunction(() => window.zurg);
      await untilMenu(page);
      assert.equal(await hash(page), '', bad);
    }
    // Past the end: the last page, where End stays.
    await page.goto('about:blank');
    await page.goto(`${origin}/#3:99999`);
    await until(page, async () => Number((await hash(page)).slice(3)) > 1 && (await hash(page)).startsWith('#3:'), true);
    const last = await hash(page);
    const top = Number(last.slice(3));
    await until(page, () => shown(page), pageText(native.article(3), top - 1, top + 19));
    await page.keyboard.press('End');
    await page.waitForTimeout(300);
    assert.equal(await hash(page), last);
    // Typed into the address while the page runs: a bad fragment goes to the list and leaves the
    // address as a fresh load does; a good one opens its place with one entry, so that Back goes
    // to the list.
    for (const bad of ['#x', '#12', '#3:0']) {
      await page.goto(`${origin}/#5:3`);
      await untilAt(page, '#5:3');
      await page.goto(`${origin}/${bad}`);
      await untilMenu(page);
      await untilAt(page, '');
    }
    await page.goto(`${origin}/#5:3`);
    await untilAt(page, '#5:3');
    await until(page, () => shown(page), pageText(native.article(5), 2, 22));
    await page.goBack();
    await untilMenu(page);
    await untilAt(page, '');
    await page.context().close();
  });

  // A word that is in one article only, and the article and line (0-based) it is on.
  function onlyWord() {
    const articles = native.entries.map((_, i) => native.article(i));
    const all = articles.map((lines) => lines.join('\n').toLowerCase());
    let word = null, where = null;
    for (let a = 0; a < articles.length && !word; ++a) {
      for (let l = 0; l < articles[a].length - 40 && !word; ++l) {
        for (const w of articles[a][l].match(/[A-Za-z]{9,}/g) || []) {
          const n = all.reduce((k, text) => k + text.split(w.toLowerCase()).length - 1, 0);
          if (n === 1) {
            word = w;
            where = [a, l];
            break;
          }
        }
      }
    }
    assert.ok(word, 'a word found in one article only');
    return [word, where];
  }

  it('search: "/" finds a word that is in one article only and brings its line up; "not found" for one that is nowhere', async () => {
    const [word, where] = onlyWord();
    const page = await open(sized(1280, 800, 1));
    await page.keyboard.press('/');
    await page.keyboard.type(word.toUpperCase());
    const asked = await now(page);
    await page.keyboard.press('Enter');
    await untilAt(page, `#${where[0]}:${where[1] + 1}`);
    figures.push(`a search hit in article ${where[0]} on the screen: ${((await reached(page, `#${where[0]}:${where[1] + 1}`, asked)) - asked).toFixed(0)} ms after Enter`);
    assert.ok((await shown(page)).split('\n')[0].includes(word), `the line with ${word} at the top`);
    await until(page, async () => new RegExp(`^find: ${word.toUpperCase()}   \\(.+, line ${where[1] + 1}\\)(\n|$)`).test(await said(page)), true);
    if (shotDir) await page.screenshot({ path: path.join(shotDir, 'search.png') });
    for (let i = 0; i < word.length; ++i) await page.keyboard.press('Backspace');
    await page.keyboard.type('qzxwvqzx');
    await page.keyboard.press('Enter');
    await until(page, () => said(page), 'find: qzxwvqzx   (not found)');
    assert.equal(await hash(page), `#${where[0]}:${where[1] + 1}`, 'not found: the reader stays');
    await page.keyboard.press('Escape');
    await page.keyboard.press('PageDown');
    await untilAt(page, `#${where[0]}:${where[1] + 21}`);
    await page.context().close();
  });

  it('search on a phone: "find" takes the phone\'s own keyboard to the prompt; Enter lands on the line, Escape gives the keys back', async () => {
    const [word, where] = onlyWord();
    const page = await open(PHONE);
    const find = page.getByRole('button', { name: 'find a word' });
    const r = await find.boundingBox();
    assert.ok(r.width >= 44 && r.height >= 44, `find: ${r.width} x ${r.height}`);
    await find.tap();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'find-text', 'the keyboard types into the field');
    assert.equal(await page.evaluate(() => document.getElementById('stage').classList.contains('focused')), true, 'the ring stays');
    // A slip taken back, as a phone's keyboard does it: the field's text replaced.
    await page.keyboard.type(`${word.slice(0, 3)}x`);
    await page.keyboard.press('Backspace');
    await page.keyboard.type(word.slice(3));
    await until(page, () => page.evaluate(() => document.getElementById('find-text').value), word);
    await page.keyboard.press('Enter');
    await untilAt(page, `#${where[0]}:${where[1] + 1}`);
    assert.ok((await shown(page)).split('\n')[0].includes(word), `the line with ${word} at the top`);
    await until(page, async () => new RegExp(`^find: ${word}   \\(.+, line ${where[1] + 1}\\)(\n|$)`).test(await said(page)), true);
    if (shotDir) await page.screenshot({ path: path.join(shotDir, 'phone-find.png') });
    await page.keyboard.press('Escape');
    await until(page, () => page.evaluate(() => document.activeElement.id), 'screen');
    await page.getByRole('button', { name: 'Page down' }).tap();
    await untilAt(page, `#${where[0]}:${where[1] + 21}`);
    await page.context().close();
  });

  it('offers "continue reading" on the next visit and goes there only when asked', async () => {
    const context = await browser.newContext(sized(1280, 800, 1));
    let page = await open(null, '/#6:30', context);
    await untilAt(page, '#6:30');
    await page.keyboard.press('ArrowDown');
    await untilAt(page, '#6:31');
    await page.close();
    page = await open(null, '/', context);
    const offer = page.getByRole('button', { name: /^continue reading: / });
    await offer.waitFor();
    const title = await page.evaluate(() => JSON.parse(localStorage.getItem('zurg.place')).title);
    assert.equal(await offer.textContent(), `continue reading: ${title}, line 31`);
    await page.waitForTimeout(500);
    assert.equal(await shown(page), 'menu', 'no jump by itself');
    const asked = await now(page);
    await offer.click();
    await untilAt(page, '#6:31');
    figures.push(`"continue reading" to its page: ${((await reached(page, '#6:31', asked)) - asked).toFixed(0)} ms after the click`);
    await until(page, () => shown(page), pageText(native.article(6), 30, 50));
    await context.close();
  });

  it('a ring while the reader has the keys, "click to read" when not; a click beside the picture gives them back', async () => {
    const page = await open(sized(1280, 800, 1));
    const state = () => page.evaluate(() => [document.activeElement.id, document.getElementById('stage').classList.contains('focused'),
      !document.getElementById('lost-focus').hidden]);
    assert.deepEqual(await state(), ['screen', true, false]);
    await page.evaluate(() => document.getElementById('screen').blur());
    assert.deepEqual(await state(), ['', false, true]);
    await page.mouse.click(20, 400);
    assert.deepEqual(await state(), ['screen', true, false]);
    // The help: the page's keys and the pointer, gone at the next key.
    const help = page.getByRole('region', { name: 'Help' });
    await page.keyboard.press('Shift+Slash');
    assert.ok(await help.isVisible());
    await page.keyboard.press('ArrowDown');
    assert.ok(!(await help.isVisible()));
    await page.keyboard.press('Shift+F1');
    assert.ok(await help.isVisible(), 'Shift+F1 shows it too');
    await page.keyboard.press('Shift+F1');
    assert.ok(!(await help.isVisible()));
    await page.context().close();
  });

  it('says to serve the folder over HTTP when opened as a file', async () => {
    const ctx = await browser.newContext();
    const page = await ctx.newPage();
    await page.goto(`file://${path.join(webDir, 'index.html')}`);
    await page.locator('#notice').waitFor();
    assert.match(await page.locator('#notice').textContent(), /python3 -m http\.server/);
    await ctx.close();
  });

  it('shows the first frame of the menu soon after navigation (a median of seven loads)', async () => {
    const times = [];
    const context = await browser.newContext(sized(1280, 800, 1));
    for (let i = 0; i < 7; ++i) {
      const page = await open(null, '/', context);
      times.push(await page.evaluate(() => window.__menuAt));
      await page.close();
    }
    times.sort((a, b) => a - b);
    figures.push(`first frame of the menu, 7 loads: median ${times[3].toFixed(0)} ms, ` +
                 `fastest ${times[0].toFixed(0)}, slowest ${times[6].toFixed(0)}`);
    await context.close();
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
