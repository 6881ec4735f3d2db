// The page around the machine: the canvas and its scale, the keys, the bell, downloads, the text
// layer beside the canvas for screen readers and copying, and the line shown when the program has
// ended. The machine itself (zurg.js and zurg.wasm) calls the
// methods of `page` below; see frontends/web/web_host.cpp.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const context = canvas.getContext('2d', { alpha: false });
  let image = null;

  // ---- Scale: the largest whole multiple of the screen, in device pixels, that fits ----------
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const across = Math.floor((window.innerWidth * ratio) / canvas.width);
    const down = Math.floor((window.innerHeight * ratio) / canvas.height);
    let scale = Math.min(across, down) / ratio;
    // A window smaller than the screen itself still shows all of it.
    if (scale * ratio < 1) scale = Math.min(window.innerWidth / canvas.width, window.innerHeight / canvas.height);
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // ---- Keys -----------------------------------------------------------------------------------
  const queue = [];
  let wake = null;  // ends the machine's current wait early
  let translate = null;
  let ended = false;
  let restart = null;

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
    if (!translate || e.metaKey || e.isComposing) return;
    const code = translate(e.code, modifiers(e));
    if (code === 0) return;
    // Ctrl with a letter or digit stays the browser's too (new tab, reload, close...), and so
    // does Tab, which the reader has no use for, so that the focus can always leave the canvas.
    if (!(e.ctrlKey && /^(Key|Digit)/.test(e.code)) && e.code !== 'Tab') e.preventDefault();
    queue.push(code);
    if (wake) wake();
  });
  canvas.addEventListener('pointerdown', () => {
    startAudio();
    canvas.focus();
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

  // ---- The text layer ---------------------------------------------------------------------------
  // What the screen shows, as the machine's host reads it off the screen's characters each time
  // the program waits for a key (web_host.cpp): the list of articles with the highlighted one
  // marked, or the open article's header and its 20 lines, in regions a screen reader can browse.
  // What changed is said once through the polite live region: the highlighted article, a new
  // page, the lines a scroll brought in.
  const layer = document.getElementById('text-layer');
  const toggle = document.getElementById('show-text');
  const menuText = document.getElementById('menu-text');
  const menuList = document.getElementById('menu-list');
  const articleText = document.getElementById('article-text');
  const articleHead = document.getElementById('article-head');
  const articleLines = document.getElementById('article-lines');
  const articleNote = document.getElementById('article-note');
  const announcer = document.getElementById('announce');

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
    if (view.say) {
      // A new node each time, so that the same words twice (two blank lines) are said twice.
      const p = document.createElement('p');
      p.textContent = view.say;
      announcer.replaceChildren(p);
    }
  }

  toggle.addEventListener('click', () => {
    const shown = !layer.classList.contains('shown');
    layer.classList.toggle('shown', shown);
    layer.classList.toggle('out-of-sight', !shown);
    toggle.setAttribute('aria-pressed', String(shown));
    toggle.textContent = shown ? 'hide text' : 'show text';
  });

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

  let line = '';
  const page = {
    // `pixels` is the whole frame, in the module's memory; only the rectangle x, y, w, h of it
    // changed, and only that is put on the canvas.
    present(pixels, width, height, x, y, w, h) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;  // which clears it: all of the frame goes on again
        canvas.height = height;
        fit();
        [x, y, w, h] = [0, 0, width, height];
      }
      if (!image || image.width !== width || image.height !== height || image.data.buffer !== pixels.buffer ||
          image.data.byteOffset !== pixels.byteOffset) {
        image = new ImageData(pixels, width, height);
      }
      context.putImageData(image, 0, 0, x, y, w, h);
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
    takeKey() {
      return queue.length ? queue.shift() : 0;
    },
    download(name, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    },
    started() {
      ended = false;
      queue.length = 0;
      notice.hidden = true;
    },
    ended(exitCode, fault) {
      ended = true;
      if (fault) say(`The machine stopped: ${fault}.`, 'Start again');
      else say('ZuRG has ended. Press Enter or', 'start again');
      canvas.focus();
    },
    // Until the display's next refresh (none come while the tab is hidden) or a key.
    nextFrame() {
      return new Promise((resolve) => {
        let done = false;
        const finish = () => {
          if (done) return;
          done = true;
          wake = null;
          resolve();
        };
        wake = finish;
        requestAnimationFrame(finish);
      });
    },
    restartWanted() {
      return new Promise((resolve) => {
        restart = resolve;
      });
    },
  };

  canvas.focus();
  createZurg({ page }).then((module) => {
    const name = module._zurg_key_name_buffer();
    translate = (code, held) => {
      module.stringToUTF8(String(code).slice(0, 40), name, 64);
      return module._zurg_translate_key(held);
    };
    // For the page's test: a key press as the key script would name it.
    const keyName = (code, held) => {
      module._zurg_key_name(translate(code, held));
      return module.UTF8ToString(name);
    };
    window.zurg = { translateKey: translate, keyName };
  }, (error) => {
    say(`This browser cannot run the magazine: ${error}`);
  });
})();
