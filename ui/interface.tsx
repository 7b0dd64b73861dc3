import { AppRoot } from './chrome/AppRoot';
import { ThemeProvider } from './theme/ThemeProvider';

/** The whole interface: drawn by the page's script, and by the build into index.html. */
export function Interface() {
  return (
    <ThemeProvider>
      <AppRoot />
    </ThemeProvider>
  );
}
