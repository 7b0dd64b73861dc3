// @vitest-environment jsdom
import { JSDOM } from 'jsdom';
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ThemeProvider } from '../theme/ThemeProvider';
import { AppRoot } from './AppRoot';
import { firstFrameMarkup } from './firstFrame';
import { replayClicks, takeKeptClicks } from './firstFrameClicks';
import type { KeptClick } from './firstFrameClicks';
import firstFrameSource from './first-frame.js?raw';

const FIRST_FRAME_SCRIPT = firstFrameSource.replace("'NOLT_ENTRY'", '"/assets/interface.js"');

/** A page with a button, the first frame's script run in it, and what the page told the window. */
function pageWithFirstFrameScript() {
  const dom = new JSDOM('<!doctype html><body><button id="b">New tab</button><input id="i"></body>', {
    runScripts: 'outside-only',
    pretendToBeVisual: true,
  });
  const win = dom.window;
  const reports: string[] = [];
  (win as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      noltInterfaceShown: {
        postMessage: () => reports.push(win.document.querySelector('script[src]') === null ? 'shown' : 'shown late'),
      },
    },
  };
  // jsdom has no message channels; Node's deliver as the engine's do.
  (win as unknown as { MessageChannel: typeof MessageChannel }).MessageChannel = MessageChannel;
  win.eval(FIRST_FRAME_SCRIPT);
  const button = win.document.getElementById('b') as HTMLButtonElement;
  let pressed = 0;
  button.addEventListener('click', () => pressed++);
  const click = (init: MouseEventInit = {}) => button.dispatchEvent(new win.MouseEvent('click', { bubbles: true, cancelable: true, ...init }));
  return { dom, win, reports, button, click, pressed: () => pressed };
}

const frame = () => new Promise((resolve) => setTimeout(resolve, 100));

describe('the first frame before the interface script', () => {
  it('keeps clicks from the page until they are taken, then lets them through', () => {
    const page = pageWithFirstFrameScript();
    const down = new page.win.MouseEvent('mousedown', { bubbles: true, cancelable: true });
    page.button.dispatchEvent(down);
    page.click({ clientX: 30, clientY: 12, ctrlKey: true });
    expect(page.pressed()).toBe(0);
    // A press neither moves the focus nor starts a selection meanwhile.
    expect(down.defaultPrevented).toBe(true);
    expect(takeKeptClicks(page.win as unknown as Window)).toEqual([{ x: 30, y: 12, button: 0, ctrl: true, shift: false, alt: false, meta: false }]);
    page.click();
    expect(page.pressed()).toBe(1);
    // Taken once: a second take finds nothing left.
    expect(takeKeptClicks(page.win as unknown as Window)).toEqual([]);
    page.dom.window.close();
  });

  it('tells the window once its frame is drawn, and only then loads the interface script', async () => {
    const page = pageWithFirstFrameScript();
    expect(page.win.document.querySelector('script[src]')).toBeNull();
    await frame();
    expect(page.reports).toEqual(['shown']);
    const entry = page.win.document.querySelector('script[src]') as HTMLScriptElement | null;
    expect(entry?.getAttribute('src')).toBe('/assets/interface.js');
    expect(entry?.type).toBe('module');
    page.dom.window.close();
  });
});

describe('replaying kept clicks', () => {
  const click = (x: number, y: number): KeptClick => ({ x, y, button: 0, ctrl: false, shift: false, alt: false, meta: false });

  it('clicks what is under each point now, focusing a field first, and skips empty points', () => {
    document.body.innerHTML = '<button id="b"></button><input id="i">';
    const button = document.getElementById('b') as HTMLButtonElement;
    const input = document.getElementById('i') as HTMLInputElement;
    const seen: string[] = [];
    button.addEventListener('click', (e) => seen.push(`button ${e.clientX},${e.clientY}`));
    input.addEventListener('click', () => seen.push(`input focused=${document.activeElement === input}`));
    const under = new Map<string, Element>([
      ['1,1', button],
      ['5,5', input],
    ]);
    replayClicks([click(1, 1), click(9, 9), click(5, 5), click(1, 1)], document, (x, y) => under.get(`${x},${y}`) ?? null);
    expect(seen).toEqual(['button 1,1', 'input focused=true', 'button 1,1']);
  });

  it('takes nothing from a page without the first frame, and only well-formed clicks from one with it', () => {
    expect(takeKeptClicks({} as Window)).toEqual([]);
    const host = { __noltFirstFrame: { take: () => [click(1, 2), { x: 'a' }, null] } };
    expect(takeKeptClicks(host as unknown as Window)).toEqual([click(1, 2)]);
    expect('__noltFirstFrame' in host).toBe(false);
  });
});

describe('the first frame drawn at build time', () => {
  afterEach(() => render(null, document.body));
  // jsdom has no CSS.escape; the tab strip's ids need no escaping.
  if (typeof CSS === 'undefined') (globalThis as unknown as { CSS: { escape(s: string): string } }).CSS = { escape: (s) => s };

  // The same page written two ways: tab ids carry the time they were made,
  // markup writes a field's value and spellcheck as attributes where a
  // render sets properties (compared on their own below), and style
  // attributes differ in spacing.
  const sameIds = (html: string) =>
    html
      .replace(/tab-\d+-\d+/g, 'tab-N')
      .replace(/ (value|spellcheck)="[^"]*"/g, '')
      .replace(/style="([^"]*)"/g, (_, style: string) => `style="${style.replace(/\s/g, '')}"`);

  // The build draws the markup with no stored theme, as a first start in the
  // dark theme; the theme in force picks the toggle's icon from the page.
  // Its label waits for the script: the one difference a light start has.
  const lightLabels = (html: string) => html.replace(/"Switch to light mode"/g, '"Switch to dark mode"');

  it.each([
    ['dark', (html: string) => html],
    ['light', lightLabels],
  ])('is what the interface first renders, whose render takes over its elements (%s theme)', (theme, known) => {
    localStorage.removeItem('nolt.theme');
    const built = firstFrameMarkup();
    localStorage.setItem('nolt.theme', theme);
    document.documentElement.setAttribute('data-theme', theme);
    const fresh = document.createElement('div');
    render(
      <ThemeProvider>
        <AppRoot />
      </ThemeProvider>,
      fresh,
    );
    const drawn = document.createElement('div');
    drawn.innerHTML = built;
    expect(known(sameIds(drawn.innerHTML))).toBe(sameIds(fresh.innerHTML));
    const address = drawn.querySelector('input');
    const newTab = drawn.querySelector('button[aria-label="New tab"]');
    expect(address?.value).toBe(fresh.querySelector('input')?.value);
    expect(address?.spellcheck).toBe(fresh.querySelector('input')?.spellcheck);
    expect(address).not.toBeNull();
    expect(newTab).not.toBeNull();
    render(
      <ThemeProvider>
        <AppRoot />
      </ThemeProvider>,
      drawn,
    );
    expect(drawn.querySelector('input')).toBe(address);
    expect(drawn.querySelector('button[aria-label="New tab"]')).toBe(newTab);
    expect(sameIds(drawn.innerHTML)).toBe(sameIds(fresh.innerHTML));
    render(null, fresh);
    render(null, drawn);
  });
});
