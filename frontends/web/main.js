// The page around the machine: the picture, sharp at any size; the keys, the pointer and the key
// bar; the address and the place kept; the bell, downloads and the page's own words over the
// picture; the text layer for screen readers and copying; and the line shown when the program
// has ended. The machine itself (zurg.js and zurg.wasm) calls the methods of `page` below; see
// frontends/web/web_host.cpp.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const room = $('room');
  const bar = $('bar');
  const keyBar = $('keys');
  const layer = $('text-layer');
  const notice = $('notice');
  const announcer = $('announce');

  // ---- The picture ----------------------------------------------------------------------------
  // The machine's frame goes onto `source` at one pixel a pixel. The canvas shown is as large as
  // its place allows with the frame's proportion kept, in device pixels; it is drawn in two steps
  // so that every row of a glyph stays and none blurs more than a fraction of a pixel: the frame
  // scaled up by the largest whole multiple with nearest neighbour (`whole`), then that scaled to
  // the canvas, the last fraction, with linear filtering.
  const source = document.createElement('canvas');
  source.width = 640;
  source.height = 480;
  const sourceContext = source.getContext('2d', { alpha: false });
  const whole = document.createElement('canvas');
  const wholeContext = whole.getContext('2d', { alpha: false });
  const context = canvas.getContext('2d', { alpha: false });
  let image = null;
  let multiple = 1;
  let scanlines = false;

  // Redraws the part of the canvas that shows the frame's rectangle x, y, w, h.
  function redraw(x, y, w, h) {
    // At less than twice the frame's size the frame itself is the whole multiple.
    const scaled = multiple > 1 ? whole : source;
    if (multiple > 1) {
      wholeContext.imageSmoothingEnabled = false;
      wholeContext.drawImage(source, x, y, w, h, x * multiple, y * multiple, w * multiple, h * multiple);
    }
    const sx = canvas.width / source.width, sy = canvas.height / source.height;
    // A pixel more each side: linear filtering reaches into the neighbours.
    const x0 = Math.max(0, Math.floor((x - 1) * sx)), y0 = Math.max(0, Math.floor((y - 1) * sy));
    const x1 = Math.min(canvas.width, Math.ceil((x + w + 1) * sx)), y1 = Math.min(canvas.height, Math.ceil((y + h + 1) * sy));
    context.save();
    context.beginPath();
    context.rect(x0, y0, x1 - x0, y1 - y0);
    context.clip();
    context.imageSmoothingEnabled = scaled.width !== canvas.width || scaled.height !== canvas.height;
    context.imageSmoothingQuality = 'low';
    context.drawImage(scaled, 0, 0, canvas.width, canvas.height);
    if (scanlines && sy >= 2) {
      // The lower third of each of the frame's rows darker, as the gaps between a monitor's lines.
      context.fillStyle = 'rgba(0, 0, 0, 0.35)';
      for (let row = Math.max(0, y - 1); row < Math.min(source.height, y + h + 1); ++row) {
        const top = Math.round((row + 2 / 3) * sy);
        context.fillRect(x0, top, x1 - x0, Math.round((row + 1) * sy) - top);
      }
    }
    context.restore();
  }
  const redrawAll = () => redraw(0, 0, source.width, source.height);

  // ---- Layout: the picture, the key bar and the text layer in the room below the page's bar ----
  const coarse = window.matchMedia('(pointer: coarse)');
  const RING = 2;  // CSS px: the focus ring's width (#stage.focused in index.html)
  let keysWanted = false;
  let layerShown = false;
  const place = (el, x, y, w, h) => Object.assign(el.style, { left: `${x}px`, top: `${y}px`, width: `${w}px`, height: `${h}px` });

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth, height = window.innerHeight - bar.offsetHeight;
    room.style.height = `${height}px`;
    const keysShown = coarse.matches || keysWanted;
    keyBar.hidden = !keysShown;
    const portrait = width <= height;
    // The text layer beside the picture where a line of the layer fits beside a good picture,
    // else below it.
    const layerBeside = layerShown && !portrait && width >= 900;
    const layerW = layerBeside ? Math.min(Math.max(320, Math.round(width * 0.38)), 700) : 0;
    const layerH = layerShown && !layerBeside ? Math.max(160, Math.round(height * 0.35)) : 0;
    // Beside the picture the bar's eight keys go in as many columns as its height needs.
    const columns = Math.min(4, Math.ceil(8 / Math.max(1, Math.floor((height - layerH + 1) / 45))));
    const keysW = keysShown && !portrait ? 64 * columns : 0, keysH = keysShown && portrait ? 52 : 0;
    // The focus ring goes round the picture, outside it: room for it between the picture and
    // the key bar, and the layer, which can spare it, one ring further off.
    const roomW = width - keysW - layerW - (keysW ? RING : 0), roomH = height - keysH - layerH - (keysH ? RING : 0);
    // Whole device pixels, the frame's proportion kept.
    const fw = source.width, fh = source.height;
    let devW = Math.floor(Math.min(roomW, (roomH * fw) / fh) * ratio);
    let devH = Math.round((devW * fh) / fw);
    if (devH > roomH * ratio) {
      devH = Math.floor(roomH * ratio);
      devW = Math.round((devH * fw) / fh);
    }
    devW = Math.max(devW, 1);
    devH = Math.max(devH, 1);
    const cssW = devW / ratio, cssH = devH / ratio;
    // Centred in its room; the key bar and the layer right beside or below it.
    const x = portrait ? (roomW - cssW) / 2 : Math.max(0, (roomW - cssW) / 2);
    const y = portrait ? 0 : (roomH - cssH) / 2;
    place(stage, x, y, cssW, cssH);
    if (keysShown) {
      keyBar.classList.toggle('beside', !portrait);
      if (portrait) place(keyBar, 0, y + cssH + RING, width, keysH);
      else place(keyBar, x + cssW + RING, 0, keysW, Math.min(roomH, Math.ceil(8 / columns) * 45));
    }
    if (!layerShown) layer.style.cssText = '';
    else if (layerBeside) place(layer, width - layerW + RING, 0, layerW - RING, height);
    else {
      const top = (portrait ? cssH + (keysH ? RING + keysH : 0) : roomH) + RING;
      place(layer, 0, top, width, height - top);
    }
    if (canvas.width !== devW || canvas.height !== devH || (multiple > 1 && (whole.width !== fw * multiple || whole.height !== fh * multiple))) {
      canvas.width = devW;
      canvas.height = devH;
      multiple = Math.max(1, Math.floor(devW / fw));
      whole.width = multiple > 1 ? fw * multiple : 1;
      whole.height = multiple > 1 ? fh * multiple : 1;
      redrawAll();
    }
  }
  window.addEventListener('resize', fit);
  coarse.addEventListener('change', fit);

  // ---- What the person does: keys, the pointer and the key bar, queued for the machine ---------
  // Each is an event for web_host.cpp's js_take_event: {kind: 1, nums: [key], text} a key press,
  // {kind: 2, nums: [what, x, y, ms, notches]} the pointer in the frame's pixels, {kind: 3, text}
  // a place asked for.
  const queue = [];
  let wake = null;  // ends the machine's current wait early
  let translate = null;
  let ended = false;
  let restart = null;
  let promptOpen = false;
  const push = (e) => {
    queue.push(e);
    if (wake) wake();
  };

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0);
  }

  canvas.addEventListener('keydown', (e) => {
    startAudio();
    if (ended) {
      if (e.code === 'Enter' || e.code === 'NumpadEnter') {
        e.preventDefault();
        startAgain();
      }
      return;
    }
    if (/^(Shift|Control|Alt|AltGraph|Meta|CapsLock)$/.test(e.key)) return;  // a modifier alone
    const typed = [...e.key].length === 1 && !e.ctrlKey && !e.altKey ? e.key : '';
    const helpKey = !promptOpen && (typed === '?' || (e.code === 'F1' && e.shiftKey));
    // The help goes at the next key; Escape and its own keys go no further.
    if (!help.hidden) {
      showHelp(false);
      if (e.code === 'Escape' || helpKey) {
        e.preventDefault();
        return;
      }
    } else if (helpKey) {
      e.preventDefault();
      showHelp(true);
      return;
    }
    if (!translate || e.metaKey || e.isComposing) return;
    const code = translate(e.code, modifiers(e));
    // Text the machine has no key for matters only to the search prompt, and "/" opens it.
    const text = code !== 0 || promptOpen || typed === '/' ? typed : '';
    if (code === 0 && !text) return;
    // Ctrl with a letter or digit stays the browser's too (new tab, reload, close...), and so
    // does Tab, which the reader has no use for, so that the focus can always leave the canvas.
    if (!(e.ctrlKey && /^(Key|Digit)/.test(e.code)) && e.code !== 'Tab') e.preventDefault();
    push({ kind: 1, nums: [code], text });
  });

  // The pointer: mouse, pen and finger, in the frame's pixels. One pointer at a time; a finger
  // has to move 10 CSS px before it counts as moving, so that a tap stays a tap.
  let pointerId = null;
  let pressAt = null;
  const POINTER = { press: 0, move: 1, release: 2, cancel: 3, wheel: 4 };
  function pointerEvent(what, e, notches = 0) {
    const r = canvas.getBoundingClientRect();
    const x = ((e.clientX - r.left) / r.width) * source.width, y = ((e.clientY - r.top) / r.height) * source.height;
    push({ kind: 2, nums: [what, x, y, e.timeStamp, notches] });
  }
  canvas.addEventListener('pointerdown', (e) => {
    startAudio();
    canvas.focus({ preventScroll: true });
    showHelp(false);
    if (pointerId !== null || e.button !== 0) return;
    pointerId = e.pointerId;
    pressAt = e.pointerType === 'touch' ? [e.clientX, e.clientY] : null;
    canvas.setPointerCapture(e.pointerId);
    pointerEvent(POINTER.press, e);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerId !== pointerId) return;
    if (pressAt && Math.hypot(e.clientX - pressAt[0], e.clientY - pressAt[1]) < 10) return;
    pressAt = null;
    pointerEvent(POINTER.move, e);
  });
  const lift = (what) => (e) => {
    if (e.pointerId !== pointerId) return;
    pointerId = null;
    pointerEvent(what, e);
  };
  canvas.addEventListener('pointerup', lift(POINTER.release));
  canvas.addEventListener('pointercancel', lift(POINTER.cancel));
  // The wheel: a notch is 100 px of a mouse's wheel, or 3 lines; a touchpad's small steps add up.
  let wheel = 0;
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    wheel += e.deltaMode === 1 ? (e.deltaY * 100) / 3 : e.deltaMode === 2 ? e.deltaY * 2000 : e.deltaY;
    const notches = Math.trunc(wheel / 100);
    if (notches === 0) return;
    wheel -= notches * 100;
    pointerEvent(POINTER.wheel, e, notches);
  }, { passive: false });

  // The key bar: a button types its key; the focus stays with the reader.
  keyBar.addEventListener('pointerdown', (e) => e.preventDefault());
  keyBar.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || !translate || ended) return;
    startAudio();
    push({ kind: 1, nums: [translate(b.dataset.key, 0)], text: '' });
    canvas.focus({ preventScroll: true });
  });

  // ---- Find without a "/" key: the phone's own keyboard -----------------------------------------
  // "find" opens the search prompt as "/" does and gives the focus to a field out of sight, so that
  // a phone shows its keyboard. What is typed there goes to the prompt as the keys would: the text
  // added, a Backspace for each character taken away, Enter and Escape. The prompt itself is drawn
  // over the picture by web_host.cpp, as for the keys.
  const findButton = $('find');
  const findText = $('find-text');
  let findSent = [];  // the field's characters, as the prompt has them
  const pushKey = (code) => push({ kind: 1, nums: [translate(code, 0)], text: '' });
  findButton.addEventListener('click', () => {
    if (!translate || ended) return;
    startAudio();
    showHelp(false);
    findText.value = '';
    findSent = [];
    // Focused at once, in the tap's own handler: a phone shows its keyboard for nothing later.
    findText.focus({ preventScroll: true });
    if (promptOpen) pushKey('Escape');  // a prompt open already starts afresh, as the field does
    push({ kind: 1, nums: [0], text: '/' });
  });
  findText.addEventListener('input', () => {
    const now = [...findText.value];
    let same = 0;
    while (same < now.length && same < findSent.length && now[same] === findSent[same]) ++same;
    for (let i = findSent.length; i > same; --i) pushKey('Backspace');
    for (const ch of now.slice(same)) push({ kind: 1, nums: [0], text: ch });
    findSent = now;
  });
  findText.addEventListener('keydown', (e) => {
    if (e.isComposing || !translate || (e.key !== 'Enter' && e.key !== 'Escape')) return;
    e.preventDefault();
    pushKey(e.key);
  });
  // When the prompt closes, the keys go back to the reader.
  function findClosed() {
    findText.value = '';
    findSent = [];
    if (document.activeElement === findText) canvas.focus({ preventScroll: true });
  }

  // ---- The focus: a ring while the reader has the keys, "click to read" when it has not -------
  const lostFocus = $('lost-focus');
  const focusShown = () => {
    const has = document.activeElement === canvas || document.activeElement === findText;
    stage.classList.toggle('focused', has);
    lostFocus.hidden = has || ended;
  };
  for (const el of [canvas, findText]) {
    el.addEventListener('focus', focusShown);
    el.addEventListener('blur', focusShown);
  }
  // A click anywhere but on a control (or on text just selected) gives the keys back to the reader.
  document.addEventListener('click', (e) => {
    if (e.target.closest('button, a, input, select, textarea, summary') || !getSelection().isCollapsed) return;
    canvas.focus({ preventScroll: true });
  });

  // ---- The bell: the speaker at the BIOS's 896 Hz, once the page may make sound --------------
  let audio = null;
  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) audio = new Context();
    if (audio.state === 'suspended') audio.resume();
  }
  function bell() {
    if (!audio || audio.state !== 'running') return;
    const t = audio.currentTime;
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 896;
    gain.gain.setValueAtTime(0.06, t);
    gain.gain.setValueAtTime(0.06, t + 0.2);
    gain.gain.linearRampToValueAtTime(0, t + 0.22);
    tone.connect(gain).connect(audio.destination);
    tone.start(t);
    tone.stop(t + 0.23);
  }

  // ---- The page's own words: said through the live region, shown over the picture -------------
  function announce(text) {
    // A new node each time, so that the same words twice (two blank lines) are said twice.
    const p = document.createElement('p');
    p.textContent = text;
    announcer.replaceChildren(p);
  }
  // A toast: a few seconds over the picture's corner.
  function toast(text) {
    const t = document.createElement('div');
    t.className = 'over';
    t.textContent = text;
    $('toasts').append(t);
    setTimeout(() => t.remove(), 4000);
    announce(text);
  }
  const help = $('help');
  const helpButton = $('show-help');
  function showHelp(shown) {
    help.hidden = !shown;
    helpButton.setAttribute('aria-pressed', String(shown));
  }
  helpButton.addEventListener('click', () => showHelp(help.hidden));
  help.addEventListener('click', () => showHelp(false));

  // ---- The text layer ---------------------------------------------------------------------------
  // What the screen shows, as the machine's host reads it off the screen's characters each time
  // the program waits for a key (web_host.cpp): the list of articles with the highlighted one
  // marked, or the open article's header and its 20 lines, in regions a screen reader can browse.
  // What changed is said once through the polite live region: the highlighted article, a new
  // page, the lines a scroll brought in.
  const menuText = $('menu-text');
  const menuList = $('menu-list');
  const articleText = $('article-text');
  const articleHead = $('article-head');
  const articleLines = $('article-lines');
  const articleNote = $('article-note');
  let found = '';  // what the search prompt said it found, until the page it found is shown

  function showText(view) {
    menuText.hidden = view.kind !== 'menu';
    articleText.hidden = view.kind !== 'article';
    if (view.kind === 'menu') {
      const items = view.entries.map(([title, byline], i) => {
        const li = document.createElement('li');
        li.textContent = `${title}, ${byline}`;
        if (i === view.selected) li.setAttribute('aria-current', 'true');
        return li;
      });
      menuList.replaceChildren(...items);
    } else if (view.kind === 'article') {
      articleHead.textContent = `${view.title}, ${view.byline}`;
      const lines = view.lines.slice();
      while (lines.length && lines[lines.length - 1] === '') lines.pop();
      articleLines.textContent = lines.join('\n');
      articleNote.textContent = view.status;
      articleNote.hidden = !view.status;
    }
    // A search's result first, then the page it brought.
    if (view.say) announce(found ? `${found}\n${view.say}` : view.say);
    found = '';
  }

  // The page's toggles: the layer, the key bar where the pointer is fine, the scanlines.
  function toggle(id, on, label) {
    const b = $(id);
    b.addEventListener('click', () => {
      const pressed = b.getAttribute('aria-pressed') !== 'true';
      b.setAttribute('aria-pressed', String(pressed));
      if (label) b.textContent = label(pressed);
      on(pressed);
      canvas.focus({ preventScroll: true });
    });
  }
  toggle('show-text', (shown) => {
    layerShown = shown;
    layer.classList.toggle('shown', shown);
    layer.classList.toggle('out-of-sight', !shown);
    fit();
  }, (shown) => (shown ? 'hide text' : 'show text'));
  toggle('show-keys', (shown) => {
    keysWanted = shown;
    fit();
  });
  toggle('scanlines', (shown) => {
    scanlines = shown;
    redrawAll();
  });

  // ---- The address and the place kept ---------------------------------------------------------
  // The address follows the reader: "#N:L" for article N with line L at the top, nothing for the
  // list. Opening an article is one entry of the history, so that Back goes to the list; moving
  // in it or to the next article replaces that entry. The place is kept in localStorage, for
  // "continue reading" at the next visit.
  const bare = location.pathname + location.search;
  const fragment = location.hash.slice(1);
  const STORE = 'zurg.place';
  const kept = (() => {
    try {
      const p = JSON.parse(localStorage.getItem(STORE));
      return Number.isInteger(p.article) && Number.isInteger(p.line) && typeof p.title === 'string' ? p : null;
    } catch {
      return null;
    }
  })();
  // Opened at an article: the list goes under it in the history.
  if (fragment) history.replaceState(null, '', bare);

  function placeChanged(kind, article, top, title) {
    if (kind === 2) {
      const hash = `#${article}:${top + 1}`;
      if (history.state?.article) {
        if (location.hash !== hash) history.replaceState({ article: true }, '', hash);
      } else {
        history.pushState({ article: true }, '', hash);
      }
      try {
        localStorage.setItem(STORE, JSON.stringify({ article, line: top + 1, title }));
      } catch {}
      resume.hidden = true;
    } else if (kind === 1 && history.state?.article) {
      // Back to the list by the reader's own keys: the article's entry goes, as Back would, and
      // the reader, there already, is not sent there again.
      leaving = true;
      history.back();
    }
  }
  let leaving = false;
  window.addEventListener('popstate', () => {
    if (leaving) {
      leaving = false;
      return;
    }
    const asked = location.hash.slice(1);
    // An address typed in while the page runs (an entry that is none of the page's own): the
    // fragment goes from the address as at a fresh load, the list under it, whether it names a
    // place or not; a place it names gets its own entry once the reader is there.
    if (asked && !history.state) history.replaceState(null, '', bare);
    push({ kind: 3, text: asked });
  });

  const resume = $('resume');
  if (kept && !fragment) {
    resume.textContent = `continue reading: ${kept.title}, line ${kept.line}`;
    resume.hidden = false;
    resume.addEventListener('click', () => {
      resume.hidden = true;
      push({ kind: 3, text: `${kept.article}:${kept.line}` });
      canvas.focus({ preventScroll: true });
    });
  }

  // ---- The end of the program, and starting again ----------------------------------------------
  function say(text, button) {
    notice.textContent = text;
    if (button) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = button;
      b.addEventListener('click', startAgain);
      notice.append(' ', b);
    }
    notice.hidden = false;
  }
  function startAgain() {
    if (!restart) return;
    const go = restart;
    restart = null;
    go();
  }

  // A wait of the machine: until `start` calls back or a key comes, whichever is first.
  function waitFor(start) {
    return new Promise((resolve) => {
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        wake = null;
        resolve();
      };
      wake = finish;
      start(finish);
    });
  }

  let line = '';
  let frameShown = false;
  let promptStatus = '';
  const page = {
    // `pixels` is the whole frame, in the module's memory; only the rectangle x, y, w, h of it
    // changed, and only that is put on the canvas.
    present(pixels, width, height, x, y, w, h) {
      if (source.width !== width || source.height !== height) {
        source.width = width;
        source.height = height;
        fit();
        [x, y, w, h] = [0, 0, width, height];
      }
      if (!image || image.width !== width || image.height !== height || image.data.buffer !== pixels.buffer ||
          image.data.byteOffset !== pixels.byteOffset) {
        image = new ImageData(pixels, width, height);
      }
      sourceContext.putImageData(image, 0, 0, x, y, w, h);
      redraw(x, y, w, h);
      frameShown = true;
    },
    bell,
    text: showText,
    stdoutByte(b) {
      if (b === 10) {
        console.log(line);
        line = '';
      } else if (b !== 13) {
        line += String.fromCharCode(b);
      }
    },
    takeEvent() {
      return queue.shift() || null;
    },
    fragment: () => fragment,
    place: placeChanged,
    // The search prompt, which the host draws over the picture; what it found is said.
    prompt(open, text, status) {
      if (promptOpen && !open) findClosed();
      promptOpen = !!open;
      if (status && status !== promptStatus) {
        announce(text);
        found = status === 'not found' ? '' : text;
      }
      promptStatus = status;
    },
    download(name, bytes) {
      try {
        const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.append(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
        toast(`saved ${name}`);
      } catch (error) {
        toast(`${name} was not saved: ${error.message || error}`);
      }
    },
    saveFailed(name) {
      toast(`${name} was not saved: the file could not be read back`);
    },
    started() {
      ended = false;
      queue.length = 0;
      notice.hidden = true;
      focusShown();
    },
    ended(exitCode, fault) {
      ended = true;
      if (fault) say(`The machine stopped: ${fault}.`, 'Start again');
      else say('ZuRG has ended. Press Enter or', 'start again');
      canvas.focus();
      focusShown();
    },
    // Until the display's next refresh (none come while the tab is hidden) or a key.
    nextFrame: () => waitFor(requestAnimationFrame),
    // For `ms` or until a key; in a hidden tab, until a refresh, as above.
    sleep: (ms) => waitFor(document.hidden ? requestAnimationFrame : (f) => setTimeout(f, ms)),
    restartWanted() {
      return new Promise((resolve) => {
        restart = resolve;
      });
    },
  };

  fit();
  canvas.focus({ preventScroll: true });
  focusShown();
  // Browsers fetch nothing from a page opened as a file: the module cannot load that way.
  if (location.protocol === 'file:') {
    say('This page has to come from a web server, not from a file: serve its folder over HTTP ' +
        '(for example, run "python3 -m http.server" in it and open http://localhost:8000/).');
    return;
  }
  createZurg({ page }).then((module) => {
    const name = module._zurg_key_name_buffer();
    translate = (code, held) => {
      module.stringToUTF8(String(code).slice(0, 40), name, 64);
      return module._zurg_translate_key(held);
    };
    // For the page's test: a key press as the key script would name it, and the frame as the
    // machine shows it, before scaling.
    const keyName = (code, held) => {
      module._zurg_key_name(translate(code, held));
      return module.UTF8ToString(name);
    };
    window.zurg = { translateKey: translate, keyName, source, shown: () => frameShown };
  }, (error) => {
    say(`This browser cannot run the magazine: ${error}`);
  });
})();
