import { render } from 'preact';
import './theme/theme.css';
import { AppRoot } from './chrome/AppRoot';
import { applyTheme, browserThemeEnv, readTheme } from './theme/theme';
import { ThemeProvider } from './theme/ThemeProvider';
import { traceMark } from './trace';

traceMark('page script started');

// The inline script already set the attribute for the first paint; reading
// again here also stores the choice, so the system preference only decides
// on the very first start.
const env = browserThemeEnv();
applyTheme(readTheme(env), document.documentElement, env);

const root = document.getElementById('root');
if (root) {
  render(
    <ThemeProvider>
      <AppRoot />
    </ThemeProvider>,
    root,
  );
  traceMark('chrome rendered');
  // The frame that shows the chrome, marked at the next animation frame,
  // when it has been drawn; and the document's own load event.
  requestAnimationFrame(() => requestAnimationFrame(() => traceMark('chrome frame')));
  window.addEventListener('load', () => traceMark('page load event'), { once: true });
}
