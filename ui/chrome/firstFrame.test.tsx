// @vitest-environment jsdom
import { render } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ThemeProvider } from '../theme/ThemeProvider';
import { AppRoot } from './AppRoot';
import { firstFrameMarkup } from './firstFrame';
import { replayKept, takeKeptInput } from './firstFrameInput';
import type { KeptClick } from './firstFrameInput';
import firstFrameSource from './first-frame.js?raw';

const FIRST_FRAME_SCRIPT = firstFrameSource.replace("'NOLT_ENTRY'", '"/assets/interface.js"');

/** The first frame's script run in this page over a button and a field, and what the page told the window. */
function pageWithFirstFrameScript() {
  document.head.innerHTML = '';
  document.body.innerHTML = '<button id="b">New tab</button><input id="i">';
  const reports: string[] = [];
  (window as unknown as { __NOLT__?: unknown }).__NOLT__ = {
    invoke: (command: string) => {
      reports.push(`${command} ${document.querySelector('script[src]') === null ? 'shown' : 'shown late'}`);
      return Promise.resolve(null);
    },
  };
  new Function(FIRST_FRAME_SCRIPT)();
  const button = document.getElementById('b') as HTMLButtonElement;
  const input = document.getElementById('i') as HTMLInputElement;
  let pressed = 0;
  const keys: string[] = [];
  button.addEventListener('click', () => pressed++);
  input.addEventListener('keydown', (e) => keys.push(e.key));
  return { reports, button, input, pressed: () => pressed, keys };
}

const frame = () => new Promise((resolve) => setTimeout(resolve, 100));
const click = (x: number, y: number, ctrl = false): KeptClick => ({ x, y, button: 0, ctrl, shift: false, alt: false, meta: false });
const key = (name: string) => ({ key: name, ctrl: false, shift: false, alt: false, meta: false });

describe('the first frame before the interface script', () => {
  afterEach(() => {
    takeKeptInput();
    delete (window as unknown as { __NOLT__?: unknown }).__NOLT__;
  });

  it('keeps clicks and keys from the page, in order, until they are taken, then lets them through', async () => {
    const page = pageWithFirstFrameScript();
    page.input.focus();
    const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    page.button.dispatchEvent(down);
    page.button.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, clientX: 30, clientY: 12, ctrlKey: true }));
    const typed = new KeyboardEvent('keydown', { key: 'a', bubbles: true, cancelable: true });
    page.input.dispatchEvent(typed);
    expect(page.pressed()).toBe(0);
    expect(page.keys).toEqual([]);
    // A press neither moves the focus nor starts a selection meanwhile, nor does a key type.
    expect(down.defaultPrevented).toBe(true);
    expect(typed.defaultPrevented).toBe(true);
    expect(takeKeptInput()).toEqual([{ click: click(30, 12, true) }, { key: key('a') }]);
    page.button.click();
    page.input.dispatchEvent(new KeyboardEvent('keydown', { key: 'b', bubbles: true }));
    expect(page.pressed()).toBe(1);
    expect(page.keys).toEqual(['b']);
    // Taken once: a second take finds nothing left.
    expect(takeKeptInput()).toEqual([]);
    // Its frame's report goes to this page's window, not the next test's.
    await frame();
  });

  it('tells the window as its frame is drawn, and loads the interface script only after', async () => {
    const page = pageWithFirstFrameScript();
    expect(document.querySelector('script[src]')).toBeNull();
    await frame();
    expect(page.reports).toEqual(['page:interface_shown shown']);
    const entry = document.querySelector('script[src]') as HTMLScriptElement | null;
    expect(entry?.getAttribute('src')).toBe('/assets/interface.js');
    expect(entry?.type).toBe('module');
  });
});

describe('replaying kept input', () => {
  it('clicks what is under each point now, focusing a field first, skips empty points, and types keys where the focus is', () => {
    document.body.innerHTML = '<button id="b"></button><input id="i">';
    const button = document.getElementById('b') as HTMLButtonElement;
    const input = document.getElementById('i') as HTMLInputElement;
    const seen: string[] = [];
    button.addEventListener('click', (e) => seen.push(`button ${e.clientX},${e.clientY}`));
    input.addEventListener('click', () => seen.push(`input focused=${document.activeElement === input}`));
    input.addEventListener('keydown', (e) => seen.push(`key ${e.key}`));
    const under = new Map<string, Element>([
      ['1,1', button],
      ['5,5', input],
    ]);
    replayKept([{ click: click(1, 1) }, { click: click(9, 9) }, { click: click(5, 5) }, { key: key('x') }, { click: click(1, 1) }], document, (x, y) => under.get(`${x},${y}`) ?? null);
    expect(seen).toEqual(['button 1,1', 'input focused=true', 'key x', 'button 1,1']);
  });

  it('takes nothing from a page without the first frame, and only well-formed input from one with it', () => {
    expect(takeKeptInput({} as Window)).toEqual([]);
    const host = { __noltFirstFrame: { take: () => [{ click: click(1, 2) }, { click: { x: 'a' } }, { key: key('k') }, { key: {} }, null] } };
    expect(takeKeptInput(host as unknown as Window)).toEqual([{ click: click(1, 2) }, { key: key('k') }]);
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
