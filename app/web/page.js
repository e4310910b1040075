'use strict';
kerrowindStart.page = true;  // read to here: what the start needs of the page is there
// The page's last script, from a file of its own (as are the others and the style), so the page
// runs under a host's strictest policy. Where the host requires Trusted Types, the two
// addresses of scripts the page starts (the program's and its service worker's) are its own.
const kerrowindScripts = window.trustedTypes && trustedTypes.createPolicy
  ? trustedTypes.createPolicy('kerrowind', {
    createScriptURL: (address) => (address === 'kerrowind.js' || address === 'sw.js' ? address : ''),
  })
  : null;
const kerrowindScriptAddress = (address) =>
  (kerrowindScripts ? kerrowindScripts.createScriptURL(address) : address);
const status = document.getElementById('status');
const say = (line) => { status.textContent = line; };
const picture = document.getElementById('picture');
const commands = document.getElementById('commands');

// The pointer and touches are taken from the moment the picture shows, queued after the keys
// (above) and handed to the program's first pumps in order: positions in the canvas's own
// pixels (its CSS size may be smaller), fractions kept. Kinds: 1 a move (value: 1 while a
// button is down), 2 a left press (value: the browser's click count), 3 a left release; a
// finger's or a pen's touch: 5 down (value: its time in milliseconds), 6 a move, 7 up,
// 8 cancelled, each with the touch's id as a fifth number.
const input = window.kerrowindInput;
const listen = (target, type, handler) => {
  target.addEventListener(type, handler);
  input.listeners.push([target, type, handler]);
};
const at = (kind, e, value) => {
  const r = picture.getBoundingClientRect();
  input.queue.push([kind, (e.clientX - r.left) * picture.width / r.width,
                    (e.clientY - r.top) * picture.height / r.height, value]);
};
// A mouse keeps the browser's presses and click counts (the user's own double-click
// settings). A finger's or a pen's touches go to the program as they come, with their times
// and positions (the browser sends a touch's mouse events only for what it takes as a tap,
// and not for the tap that stops a flick): the program's own touch rule, the same on every
// platform, tells taps from drags and pairs double taps.
const touching = (e) => e.pointerType !== 'mouse';
const fromTouch = (e) => !!(e.sourceCapabilities && e.sourceCapabilities.firesTouchEvents);
const touchAt = (kind, e, value) => { at(kind, e, value); input.queue[input.queue.length - 1].push(e.pointerId); };
listen(picture, 'pointerdown', (e) => {
  // The canvas keeps the pointer while a button or a finger is down.
  picture.setPointerCapture(e.pointerId);
  picture.focus();
  if (!touching(e) || e.button !== 0) return;
  e.preventDefault();  // and no mouse events of the browser's for this touch
  touchAt(5, e, Math.round(e.timeStamp));
});
listen(picture, 'pointermove', (e) => {
  if (touching(e) && e.buttons) {
    touchAt(6, e, 0);
  } else {
    at(1, e, e.buttons ? 1 : 0);
  }
});
listen(picture, 'pointerup', (e) => { if (touching(e) && e.button === 0) touchAt(7, e, 0); });
// Taken from the page by the browser (it should not be, with touch-action none): no click.
listen(picture, 'pointercancel', (e) => { if (touching(e)) touchAt(8, e, 0); });
listen(picture, 'mousedown', (e) => { if (e.button === 0 && !fromTouch(e)) at(2, e, e.detail); });
listen(picture, 'mouseup', (e) => { if (e.button === 0 && !fromTouch(e)) at(3, e, 0); });
listen(picture, 'contextmenu', (e) => e.preventDefault());
listen(picture, 'selectstart', (e) => e.preventDefault());
// A button types its key's character, through the same queue as the keyboard, as the finger
// touches it (a click comes only once the finger is lifted and the browser has waited to
// see it is no double tap: passes later at a slow pace). Pressing it leaves the keyboard
// focus where it was.
for (const button of commands.querySelectorAll('button')) {
  listen(button, 'mousedown', (e) => e.preventDefault());
  listen(button, 'pointerdown', (e) => {
    if (e.button === 0) input.queue.push([0, 0, 0, Number(button.dataset.code)]);
  });
}
// The buttons are for a device whose main pointer is a finger, known from the start, or one
// that is seen touching; a desktop's keyboard user has the keys.
const again = document.getElementById('again');
const showCommands = () => { if (again.hidden) commands.hidden = false; };
if (matchMedia('(pointer: coarse)').matches) showCommands();
addEventListener('touchstart', showCommands, {once: true, capture: true, passive: true});
picture.focus();
// A phone's home-screen app has no reload key: the program starts afresh from here.
again.addEventListener('click', () => location.reload());
let programRunning;
const running = new Promise((resolve) => { programRunning = resolve; });
var Module = {
  print: (text) => console.log(text),
  // Start-up failures: the program's one line.
  printErr: (text) => { console.error(text); if (text.startsWith('kerrowind: ')) kerrowindFailed(text); },
  onAbort: (what) => kerrowindFailed('kerrowind: the program failed: ' + what),
  // The animation runs: every frame loaded (the service worker waits for it, below).
  onRunning: () => programRunning(),
  onProgramEnded: () => {
    say('The program has ended.');
    commands.hidden = true;
    again.hidden = false;
  },
};
if (!programModule) {
  kerrowindFailed('kerrowind: this browser cannot run WebAssembly, which the program needs.');
} else {
  // Compiled as it arrives where the server says what it is.
  Module.instantiateWasm = (imports, receive) => {
    programModule.catch((error) => { throw new Error(kerrowindWhy(error)); }).then((response) => {
      if (!response.ok) throw new Error('the server answered ' + response.status + ' for its module');
      return ((response.headers.get('Content-Type') || '').startsWith('application/wasm')
        ? WebAssembly.instantiateStreaming(response, imports)
        : response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports)))
        .catch((error) => {
          throw new Error(error instanceof WebAssembly.CompileError ? 'its module is damaged or cut short'
            : kerrowindWhy(error));
        });
    }).then((result) => receive(result.instance, result.module), (error) => kerrowindNotLoaded(error.message));
    return {};
  };
}
// Kept for use offline (and installable on a phone's home screen) once the page has loaded
// and the animation runs, so keeping its files never competes with starting the program; the
// worker asks the server only whether they changed (nothing is sent twice). A page served over plain
// http from elsewhere than this machine has no service worker, and runs as it is.
// A new build. Chromium installs a new worker only while the page it serves lets its thread
// go idle now and then, which the running program never does (it passes its turns back and
// forth without a pause): the registration's update() never answered while it ran. So once
// the program runs on a page a worker serves, the page asks the server for the worker's
// script itself and compares the build it names with the one kept; when they differ it says
// so under the picture. Reload pauses the program, so the new worker installs and takes over
// (it skips waiting and claims the page), and then loads the page afresh: the new build.
// Firefox and WebKit may install the new worker while the page runs (they look for one when
// the page is opened): it then takes over the page and drops the copy the page came from before
// the page compares, so a page that a worker served from the start and that another worker takes
// over is an earlier build, and says so at once; its Reload loads the new one at once.
const update = document.getElementById('update');
const kept = /const VERSION = '([^']+)'/;
let replaced = false;
if ('serviceWorker' in navigator && navigator.serviceWorker.controller) {
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    replaced = true;
    update.hidden = false;
  });
}
document.getElementById('reload').addEventListener('click', () => {
  if (typeof Module === 'object' && Module.kerrowind) Module.kerrowind.paused = true;
  const reload = () => location.reload();
  if (replaced) return reload();
  navigator.serviceWorker.addEventListener('controllerchange', reload);
  setTimeout(reload, 10000);  // whatever becomes of the update
  navigator.serviceWorker.getRegistration().then((r) => r && r.update()).catch(reload);
});
if ('serviceWorker' in navigator) {
  const loaded = new Promise((resolve) => addEventListener('load', resolve));
  // (Or ten seconds on, where the program was stopped before its second picture.)
  const ran = Promise.race([running, loaded.then(() => new Promise((resolve) => setTimeout(resolve, 10000)))]);
  Promise.all([loaded, ran]).then(() => {
    navigator.serviceWorker.register(kerrowindScriptAddress('sw.js')).catch(() => {});
    if (!navigator.serviceWorker.controller) return;
    Promise.all([fetch('sw.js', {cache: 'no-store'}).then((r) => r.text()), caches.keys()])
      .then(([script, keys]) => {
        const version = (script.match(kept) || [])[1];
        if (version && !keys.includes(version)) update.hidden = false;
      })
      .catch(() => {});
  });
}
// The program's script, once it has come whole: it reads Module (above) as it runs. It goes in
// by its address (the host's policy allows no script text put into the page), from the browser's
// cache, which the fetch above filled. Its last line says it ran to its end: a script that stops
// partway (cut short) never reaches it.
programScript.then((response) => {
  if (!response.ok) throw new Error('the server answered ' + response.status + ' for its script');
  return response.text().catch((error) => { throw new Error(kerrowindWhy(error)); });
}, (error) => { throw new Error(kerrowindWhy(error)); }).then(() => new Promise((resolve, reject) => {
  const script = document.createElement('script');
  script.addEventListener('load', () => (kerrowindStart.script ? resolve()
    : reject(new Error('its script is damaged or cut short'))));
  script.addEventListener('error', () => reject(new Error(kerrowindWhy(new Error()))));
  script.src = kerrowindScriptAddress('kerrowind.js');
  document.head.appendChild(script);
})).catch((error) => kerrowindNotLoaded(error.message));
