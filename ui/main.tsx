import { render } from 'preact';
import './theme/theme.css';
import { AppRoot } from './chrome/AppRoot';
import { replayKept, takeKeptInput } from './chrome/firstFrameInput';
import { applyTheme, browserThemeEnv, readTheme } from './theme/theme';
import { ThemeProvider } from './theme/ThemeProvider';
import { reportInterfaceShown, traceMark } from './bridge/trace';

traceMark('page script started');

// The inline script already set the attribute for the first paint; reading
// again here also stores the choice, so the system preference only decides
// on the very first start.
const env = browserThemeEnv();
applyTheme(readTheme(env), document.documentElement, env);

const root = document.getElementById('root');
if (root) {
  // The build drew the first frame into the root (chrome/firstFrame.tsx):
  // this render takes over its elements, then the clicks and keys made on
  // them meanwhile do what they would have done.
  render(
    <ThemeProvider>
      <AppRoot />
    </ThemeProvider>,
    root,
  );
  traceMark('chrome rendered');
  const kept = takeKeptInput();
  replayKept(kept);
  // How many clicks waited for the interface, for the app tests to read.
  Object.defineProperty(window, '__noltFirstFrameClicks', { value: kept.filter((input) => 'click' in input).length });
  // The frame that shows the chrome: a task queued from its animation frame
  // runs once that frame has been drawn and handed to the window. The
  // ornaments are drawn from the next frame on.
  requestAnimationFrame(() =>
    afterThisFrame(() => {
      reportInterfaceShown();
      document.documentElement.setAttribute('data-ornaments', '');
    }),
  );
  window.addEventListener('load', () => traceMark('page load event'), { once: true });
}

/** Runs `task` once the rendering of the current animation frame is done. */
function afterThisFrame(task: () => void): void {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    task();
  };
  channel.port2.postMessage(null);
}
