// The build writes the interface's first state into index.html (see
// tools/prerender.ts), so that the window's first frame shows it before the
// page's script has run.
import { Interface } from './interface';

export async function prerender(): Promise<{ html: string }> {
  const { renderToString } = await import('preact-render-to-string');
  // A fixed clock while rendering: the first tab's id carries no build time,
  // so two builds of the same source write the same page. The page's script
  // gives the tab its real id when it takes the markup over.
  const clock = Date.now;
  Date.now = () => 0;
  try {
    return { html: renderToString(<Interface />) };
  } finally {
    Date.now = clock;
  }
}
