'use strict';
// The page's first script, from a file of its own, so the page runs under a host's strictest
// policy (no script or style inside the page). The program's two files are asked for before
// anything else, side by side (the page's head asks the browser to fetch them at once): on a
// phone's first visit their bytes are most of the wait. Asked for here rather than by a script
// element, the page knows when either fails or the browser stops it: every browser rejects the
// request then, where a stopped script element says nothing in some. The script runs once the
// page is read (page.js puts it in, from the browser's cache).
const programModule = typeof WebAssembly === 'object' ? fetch('kerrowind.wasm') : null;
const programScript = fetch('kerrowind.js');

// Keys are the program's from the page's first moment, queued until it runs, as a desktop
// window queues them from the moment it exists: Escape typed while the page loads is the
// program's quit, not the browser's stop, which would cut the page short before the program
// could start. Entries are [kind, x, y, value]: kind 0 a typed character, value its code (27
// for Escape); the page's last script adds the pointer's and touches' kinds.
const kerrowindInput = window.kerrowindInput = {queue: [], listeners: []};
const kerrowindKey = (e) => {
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  const code = e.key === 'Escape' ? 27 : e.key.length === 1 ? e.key.charCodeAt(0) : -1;
  if (code < 0) return;
  kerrowindInput.queue.push([0, 0, 0, code]);
  e.preventDefault();  // space would scroll the page, Escape stop its loading
};
document.addEventListener('keydown', kerrowindKey);
kerrowindInput.listeners.push([document, 'keydown', kerrowindKey]);

// The start ends with the program running, or with the page saying in one line why it could
// not, and Start again, as after a quit. What can stop it: a file that does not come, is cut
// short or is not the program's, and the browser stopping the page's loading (its Stop, or
// Escape before this page could take keys), which fails the files still on their way or
// leaves the page unread to its end. Only the first reason is said.
const kerrowindStart = {page: false, script: false, failed: false};
function kerrowindFailed(line, parserStopped = false) {
  if (kerrowindStart.failed) return;
  kerrowindStart.failed = true;
  for (const [target, type, handler] of kerrowindInput.listeners) target.removeEventListener(type, handler);
  kerrowindInput.queue.length = 0;
  const show = () => {
    // A page cut short may lack its status line and its button: they are made here.
    const place = document.body || document.documentElement;
    let status = document.getElementById('status');
    if (!status) {
      status = place.appendChild(document.createElement('p'));
      status.id = 'status';
      status.setAttribute('role', 'status');
    }
    status.textContent = line;
    let again = document.getElementById('again');
    if (!again) {
      again = place.appendChild(document.createElement('button'));
      again.id = 'again';
      again.type = 'button';
      again.textContent = 'Start again';
      again.addEventListener('click', () => location.reload());
    }
    again.hidden = false;
    const commands = document.getElementById('commands');
    if (commands) commands.hidden = true;
  };
  if (document.readyState === 'loading' && !parserStopped) addEventListener('DOMContentLoaded', show); else show();
}
const kerrowindStopped = 'kerrowind: the page stopped loading before the program could start.';
const kerrowindAnswered = {script: false, module: !programModule};
const kerrowindAnswer = (file) => () => { kerrowindAnswered[file] = true; };
programScript.then(kerrowindAnswer('script'), kerrowindAnswer('script'));
if (programModule) programModule.then(kerrowindAnswer('module'), kerrowindAnswer('module'));
// Once the page is complete, or stopped (which makes it complete without a load event in
// some browsers), it must have been read to its end. A request the browser's stop caught may
// also never be answered, nor fail (Firefox, the page served by its service worker): both
// then have ten seconds to answer (their first bytes; asked for first of all, they normally
// have).
document.addEventListener('readystatechange', () => {
  if (document.readyState !== 'complete') return;
  if (!kerrowindStart.page) kerrowindFailed(kerrowindStopped);
  setTimeout(() => {
    if (!kerrowindAnswered.script || !kerrowindAnswered.module) kerrowindNotLoaded('no answer came for it');
  }, 10000);
});
// Others (WebKitGTK) leave a stopped page loading for good, with no event; but its response
// has ended. A page still unread seconds after its last byte has come (reading the rest takes
// milliseconds) was stopped.
const kerrowindReading = setInterval(() => {
  if (document.readyState !== 'loading') return clearInterval(kerrowindReading);
  const page = performance.getEntriesByType('navigation')[0];
  if (page && page.responseEnd > 0 && performance.now() - page.responseEnd > 3000) {
    clearInterval(kerrowindReading);
    kerrowindFailed(kerrowindStopped, true);
  }
}, 500);
function kerrowindNotLoaded(why) {
  kerrowindFailed('kerrowind: the program could not be loaded: ' + why + '.');
}
// Why a file did not come, in a few words.
const kerrowindWhy = (error) => error.name === 'AbortError' ? 'its loading was stopped'
  : 'it did not come (no answer from the server, or its loading stopped)';
