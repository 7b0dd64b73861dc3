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
    // Over the build's markup this keeps the elements and mends what differs
    // (the tab's id, labels that follow the theme) as it attaches handlers.
    render(<Interface />, root);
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
