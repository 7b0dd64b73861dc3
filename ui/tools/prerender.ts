// Writes the interface's first state into the built index.html, so that the
// window's first frame shows it before the page's script has run. The page's
// script then takes the markup over (see main.tsx); until it has, the root is
// aria-busy, as its controls are drawn but answer nothing.
import type { Plugin } from 'vite';

const EMPTY_ROOT = '<div id="root"></div>';

/**
 * A build plugin: renders the `prerender()` export of `entry` (a module path
 * in the project, rendered through Vite's server-side loader, with the same
 * configuration) and puts the markup into the root element of index.html.
 * Fails the build when the page has no empty root or the render throws.
 */
export function prerenderInterface(entry: string): Plugin {
  let configFile: string | undefined;
  let root = '';
  let mode = 'production';
  return {
    name: 'nolt-prerender-interface',
    apply: 'build',
    enforce: 'post',
    configResolved(config) {
      configFile = config.configFile;
      root = config.root;
      mode = config.mode;
    },
    async generateBundle(_options, bundle) {
      const page = bundle['index.html'];
      if (page?.type !== 'asset' || typeof page.source !== 'string') this.error('index.html is not in the bundle');
      if (!page.source.includes(EMPTY_ROOT)) this.error(`index.html has no ${EMPTY_ROOT} to fill`);
      const { createServer } = await import('vite');
      const server = await createServer({
        configFile: configFile ?? false,
        root,
        mode,
        logLevel: 'error',
        appType: 'custom',
        server: { middlewareMode: true, hmr: false, watch: null },
        optimizeDeps: { noDiscovery: true, include: [] },
      });
      try {
        const module = (await server.ssrLoadModule(entry)) as { prerender: () => Promise<{ html: string }> };
        const { html } = await module.prerender();
        page.source = page.source.replace(EMPTY_ROOT, `<div id="root" aria-busy="true">${html}</div>`);
      } finally {
        await server.close();
      }
    },
  };
}
