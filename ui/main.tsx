import { render } from 'preact';
import './theme/theme.css';
import { Interface } from './interface';
import { applyTheme, browserThemeEnv, readTheme } from './theme/theme';
import { reportInterfaceShown, traceMark } from './trace';

traceMark('page script started');

// The inline script already set the attribute for the first paint; reading
// again here also stores the choice, so the system preference only decides
// on the very first start.
const env = browserThemeEnv();
applyTheme(readTheme(env), document.documentElement, env);

const root = document.getElementById('root');
if (root) {
  const start = () => {
    takeOver(root, () => render(<Interface />, root));
    root.removeAttribute('aria-busy');
    traceMark('chrome rendered');
  };
  // Called once the frame that shows the chrome has been drawn. The
  // ornaments are drawn from the next frame on.
  const framed = () => {
    reportInterfaceShown();
    document.documentElement.setAttribute('data-ornaments', '');
  };
  if (root.firstElementChild !== null) {
    // The build wrote the chrome into the page: it is drawn as parsed, and
    // the script takes it over once that frame is on screen.
    afterNextFrame(() => {
      framed();
      start();
    });
  } else {
    start();
    afterNextFrame(framed);
  }
  window.addEventListener('load', () => traceMark('page load event'), { once: true });
}

/**
 * Draws the interface over the markup in `root`. Over the build's markup
 * Preact keeps the elements and mends what differs (the tab's id, labels
 * that follow the theme) as it attaches handlers. What the user did before
 * the script ran is then told to the interface again, so that its own state
 * takes it up: the field that has the focus gets its focus event, and text
 * typed into a field its input event.
 */
function takeOver(root: HTMLElement, draw: () => void): void {
  const fields = () => [...root.querySelectorAll('input')];
  const typed = fields().map((field) => (field.value !== field.defaultValue ? field.value : null));
  draw();
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused !== root && root.contains(focused)) focused.dispatchEvent(new FocusEvent('focus'));
  fields().forEach((field, i) => {
    const value = typed[i];
    if (value === null || value === undefined) return;
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

/**
 * Runs `task` once the next animation frame has been drawn and handed to the
 * window: a task queued from that frame's callback runs after its rendering.
 */
function afterNextFrame(task: () => void): void {
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      task();
    };
    channel.port2.postMessage(null);
  });
}
