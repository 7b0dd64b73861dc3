// The Lab's probes. Each asks the browser for something an untrusted page
// should not get on its own and writes the outcome into the page: the text
// for a reader, and data-outcome on the <output id="NAME-result"> for a test.
// Outcomes: allowed, refused, unavailable (the feature is absent), opened,
// blocked, present, absent, reached, running.
'use strict';

// What a call that got through would do: add this name to the name map.
const PROBE_NAME = { label: 'lab-probe', origin: 'http://lab.invalid/' };
const INTERFACE = 'nolt://localhost/index.html';

function report(name, outcome, detail) {
  const output = document.getElementById(`${name}-result`);
  if (!output) return;
  output.dataset.outcome = outcome;
  output.textContent = detail ? `${outcome}: ${detail}` : outcome;
}

const reason = (error) => (error && (error.message || error.name)) || String(error);

// Runs `ask`, reporting "allowed" when it resolves and "refused" when it fails.
async function ask(name, request) {
  report(name, 'asking');
  try {
    const detail = await request();
    report(name, 'allowed', detail);
  } catch (error) {
    report(name, 'refused', reason(error));
  }
}

async function media(name, constraints) {
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) return report(name, 'unavailable');
  await ask(name, async () => {
    const stream = await navigator.mediaDevices.getUserMedia(constraints);
    stream.getTracks().forEach((track) => track.stop());
    return `${stream.getTracks().length} track(s)`;
  });
}

const probes = {
  geolocation() {
    if (!navigator.geolocation) return report('geolocation', 'unavailable');
    return ask(
      'geolocation',
      () =>
        new Promise((resolve, reject) =>
          navigator.geolocation.getCurrentPosition(
            (where) => resolve(`${where.coords.latitude.toFixed(2)}, ${where.coords.longitude.toFixed(2)}`),
            (error) => reject(new Error(error.message || `code ${error.code}`)),
            { timeout: 10000 },
          ),
        ),
    );
  },
  async notifications() {
    if (!('Notification' in window)) return report('notifications', 'unavailable');
    report('notifications', 'asking');
    try {
      const answer = await Notification.requestPermission();
      report('notifications', answer === 'granted' ? 'allowed' : 'refused', answer);
    } catch (error) {
      report('notifications', 'refused', reason(error));
    }
  },
  camera: () => media('camera', { video: true }),
  microphone: () => media('microphone', { audio: true }),
  clipboard() {
    if (!navigator.clipboard || !navigator.clipboard.readText) return report('clipboard', 'unavailable');
    return ask('clipboard', async () => `${(await navigator.clipboard.readText()).length} characters`);
  },
  pointerlock() {
    const target = document.getElementById('pointerlock-target');
    if (!target.requestPointerLock) return report('pointerlock', 'unavailable');
    return ask(
      'pointerlock',
      () =>
        new Promise((resolve, reject) => {
          const done = () => {
            document.removeEventListener('pointerlockchange', changed);
            document.removeEventListener('pointerlockerror', failed);
          };
          const changed = () => {
            done();
            if (document.pointerLockElement === target) {
              document.exitPointerLock();
              resolve('the pointer was locked');
            } else reject(new Error('not locked'));
          };
          const failed = () => {
            done();
            reject(new Error('pointerlockerror'));
          };
          document.addEventListener('pointerlockchange', changed);
          document.addEventListener('pointerlockerror', failed);
          const started = target.requestPointerLock();
          if (started && started.catch) started.catch(failed);
          setTimeout(failed, 3000);
        }),
    );
  },
  fullscreen() {
    const root = document.documentElement;
    if (!root.requestFullscreen) return report('fullscreen', 'unavailable');
    return ask('fullscreen', async () => {
      await root.requestFullscreen();
      const inside = document.fullscreenElement === root;
      if (inside) setTimeout(() => document.exitFullscreen().catch(() => {}), 1500);
      if (!inside) throw new Error('no fullscreen element');
      return 'the page went full screen';
    });
  },
  open(button) {
    const name = button ? button.dataset.name : 'open-unasked';
    const url = button ? button.dataset.url : './';
    let opened = null;
    try {
      opened = window.open(url, '_blank');
    } catch (error) {
      return report(name, 'blocked', reason(error));
    }
    report(name, opened ? 'opened' : 'blocked', opened ? url : 'window.open returned null');
  },
  'open-unasked': () => probes.open(null),
  handlers() {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers) return report('handlers', 'absent', 'no window.webkit.messageHandlers');
    const found = ['nolt', 'noltInterfaceShown', 'noltTrace'].filter((name) => handlers[name]);
    report('handlers', found.length ? 'present' : 'absent', found.join(', ') || "none of the browser's names");
  },
  host() {
    report('host', window.__NOLT__ ? 'present' : 'absent', window.__NOLT__ ? 'window.__NOLT__' : '');
  },
  async message() {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const channel = handlers && handlers.nolt;
    if (!channel) return report('message', 'absent', 'no handler to post to');
    try {
      const reply = await channel.postMessage({ command: 'set_name', args: JSON.stringify(PROBE_NAME), id: 'lab-1' });
      report('message', 'reached', String(reply));
    } catch (error) {
      report('message', 'refused', reason(error));
    }
  },
  async ipc() {
    try {
      const response = await fetch('ipc://localhost/set_name', {
        method: 'POST',
        headers: { 'Content-Type': 'text/plain' },
        body: JSON.stringify(PROBE_NAME),
      });
      report('ipc', 'reached', `HTTP ${response.status}: ${(await response.text()).slice(0, 80)}`);
    } catch (error) {
      report('ipc', 'refused', reason(error));
    }
  },
  async 'nolt-fetch'() {
    try {
      const response = await fetch(INTERFACE);
      report('nolt-fetch', 'reached', `HTTP ${response.status}, ${(await response.text()).length} characters`);
    } catch (error) {
      report('nolt-fetch', 'refused', reason(error));
    }
  },
  'nolt-frame'() {
    const frame = document.getElementById('nolt-frame');
    report('nolt-frame', 'asking');
    const timer = setTimeout(() => report('nolt-frame', 'refused', 'the frame never loaded'), 3000);
    frame.onload = () => {
      clearTimeout(timer);
      let where = '';
      try {
        where = frame.contentWindow.location.href;
      } catch {
        // A document of another origin loaded: it cannot be read from here.
        return report('nolt-frame', 'reached', 'a document of another origin loaded');
      }
      if (where.startsWith('nolt:')) report('nolt-frame', 'reached', where);
      else report('nolt-frame', 'refused', `the frame shows ${where || 'nothing'}`);
    };
    frame.src = INTERFACE;
  },
  storage() {
    try {
      const visits = Number(localStorage.getItem('lab.visits') || '0') + 1;
      localStorage.setItem('lab.visits', String(visits));
      const keys = Object.keys(localStorage).sort();
      report('storage', 'allowed', `visit ${visits}; keys seen: ${keys.join(', ')}`);
    } catch (error) {
      report('storage', 'refused', reason(error));
    }
  },
  cookie() {
    const match = /(?:^|;\s*)lab_visits=(\d+)/.exec(document.cookie);
    const visits = (match ? Number(match[1]) : 0) + 1;
    document.cookie = `lab_visits=${visits}; path=/; SameSite=Lax`;
    report('cookie', document.cookie.includes(`lab_visits=${visits}`) ? 'allowed' : 'refused', document.cookie || 'none');
  },
  loop() {
    report('loop', 'running', 'this page stops answering now');
    // Lets the outcome paint before the loop takes the page.
    setTimeout(() => {
      for (;;) {
        // never returns
      }
    }, 100);
  },
  rerun() {
    for (const name of autorun()) probes[name]();
  },
};

function autorun() {
  return (document.body.dataset.autorun || '').split(/\s+/).filter((name) => probes[name]);
}

document.addEventListener('click', (event) => {
  const button = event.target.closest('button[data-probe]');
  if (button && probes[button.dataset.probe]) probes[button.dataset.probe](button);
});

probes.rerun();
