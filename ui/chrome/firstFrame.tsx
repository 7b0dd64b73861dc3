// The interface's first frame as markup, which the build writes into
// index.html (tools/firstFramePlugin.ts): the window shows the chrome and the
// home tab while the script is still on its way, and the script's first
// render then takes over the same elements. Its state is the one the
// interface starts in (one fresh home tab, no figures, no status), the same
// in either theme: the theme toggle draws the icon of the theme in force
// from the page's data-theme, which the inline theme script sets first.
import { renderToString } from 'preact-render-to-string';
import { ThemeProvider } from '../theme/ThemeProvider';
import { AppRoot } from './AppRoot';

export function firstFrameMarkup(): string {
  return renderToString(
    <ThemeProvider>
      <AppRoot />
    </ThemeProvider>,
  );
}
