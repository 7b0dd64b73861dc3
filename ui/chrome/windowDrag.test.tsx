// @vitest-environment jsdom
// Which presses move the window. The rule lives in the shell's page script,
// which this file runs against a stand-in for the shell's end of the bridge;
// the chrome's own elements are then checked against it.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { render } from 'preact';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { DRAG_REGION_ATTR } from '../bridge/shell';
import { StatusFooter } from './StatusFooter';
import { TabStrip } from './TabStrip';
import { freshHomeTab } from '../state/tabs';
import { UNKNOWN_FIGURES } from '../state/footerFigures';

const posted: string[] = [];

beforeAll(() => {
  // The page script sends each request as a fetch of ipc://localhost/<command>.
  const fetchStandIn = (url: string) => {
    posted.push(decodeURIComponent(new URL(url).pathname.slice(1)));
    return Promise.resolve({ text: () => Promise.resolve('{"ok":null}') });
  };
  Object.assign(window, { fetch: fetchStandIn });
  // jsdom has no CSS namespace; the strip escapes its (plain) tab ids with it.
  if (typeof CSS === 'undefined') Object.assign(globalThis, { CSS: { escape: (text: string) => text } });
  const source = readFileSync(resolve(__dirname, '../../src/shell/page/host.js'), 'utf8');
  (new Function(`return (${source}\n);`)() as (options: { tracing: boolean }) => void)({ tracing: false });
});

let root: HTMLElement | null = null;
afterEach(() => {
  if (root) render(null, root);
  root?.remove();
  root = null;
  document.body.innerHTML = '';
  posted.length = 0;
});

/** Presses `target` as the mouse does; returns the shell requests it made and whether the page's default was kept. */
function press(target: Element, init: MouseEventInit = {}): { requests: string[]; prevented: boolean } {
  posted.length = 0;
  const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 1, ...init });
  target.dispatchEvent(event);
  return { requests: [...posted], prevented: event.defaultPrevented };
}

// The header as the chrome builds it, with every kind of thing that sits
// inside a handle: the parts marked not draggable and the ones that are not.
const HEADER = `
  <header ${DRAG_REGION_ATTR} id="header">
    <form data-no-drag role="search">
      <span id="chip">vorn://</span>
      <span id="badge" data-term-badge>garage.vorn</span>
      <input id="field" />
      <ul role="listbox"><li role="option" id="option"><span id="option-text">registry</span></li></ul>
    </form>
    <div role="dialog" id="dialog"><p id="dialog-text">Name this realm…</p><div ${DRAG_REGION_ATTR} id="marked-in-dialog"></div></div>
    <div role="listbox"><div role="option" id="bare-option">maps</div></div>
    <div data-no-drag><span id="product">NOLT</span><div ${DRAG_REGION_ATTR} id="marked-in-no-drag"></div></div>
    <span id="header-text">plain text in the header</span>
  </header>
  <div ${DRAG_REGION_ATTR} id="strip">
    <div ${DRAG_REGION_ATTR} id="band"></div>
    <div role="tablist" ${DRAG_REGION_ATTR} id="tablist">
      <div role="tab" data-tab-id="t1" data-no-drag id="tab"><span id="tab-title">Home</span></div>
    </div>
  </div>
  <div id="page"><h1 id="page-title">Registry</h1></div>`;

describe('a press moves the window only on a marked handle itself', () => {
  const cases: { name: string; target: string; init?: MouseEventInit; requests: string[] }[] = [
    { name: 'the header itself', target: 'header', requests: ['shell:window.start_dragging'] },
    { name: "the tab strip's band", target: 'band', requests: ['shell:window.start_dragging'] },
    { name: 'the empty tab list', target: 'tablist', requests: ['shell:window.start_dragging'] },
    { name: 'a double-click on a handle', target: 'header', init: { detail: 2 }, requests: ['shell:window.toggle_maximize'] },
    { name: 'the secondary button on a handle', target: 'header', init: { button: 2 }, requests: [] },
    { name: 'the middle button on a handle', target: 'strip', init: { button: 1 }, requests: [] },
    { name: 'the scheme chip', target: 'chip', requests: [] },
    { name: 'the term badge', target: 'badge', requests: [] },
    { name: 'the address field', target: 'field', requests: [] },
    { name: 'a suggestion', target: 'option', requests: [] },
    { name: "a suggestion's text", target: 'option-text', requests: [] },
    { name: 'an option outside any part marked not draggable', target: 'bare-option', requests: [] },
    { name: "the dialog's text", target: 'dialog-text', requests: [] },
    { name: 'the dialog itself', target: 'dialog', requests: [] },
    { name: 'a marked element inside a dialog', target: 'marked-in-dialog', requests: [] },
    { name: 'the product word', target: 'product', requests: [] },
    { name: 'a marked element inside a part not draggable', target: 'marked-in-no-drag', requests: [] },
    { name: 'plain text inside the header', target: 'header-text', requests: [] },
    { name: 'a tab', target: 'tab', requests: [] },
    { name: "a tab's title", target: 'tab-title', requests: [] },
    { name: 'a double-click on a tab title', target: 'tab-title', init: { detail: 2 }, requests: [] },
    { name: 'the page', target: 'page-title', requests: [] },
  ];
  for (const { name, target, init, requests } of cases) {
    it(name, () => {
      document.body.innerHTML = HEADER;
      const element = document.getElementById(target)!;
      const result = press(element, init);
      expect(result.requests).toEqual(requests);
      // A handle keeps the press from selecting text or moving the focus; anything else keeps its own press.
      expect(result.prevented).toBe(requests.length > 0);
    });
  }
});

describe("the chrome's handles", () => {
  function mount(node: preact.ComponentChild): HTMLElement {
    root = document.createElement('div');
    document.body.append(root);
    render(node, root);
    return root;
  }
  const noop = () => undefined;

  it('the tab strip is a handle around its tabs, and a tab or its title never is', () => {
    const tabs = [
      { ...freshHomeTab('a'), title: 'Home' },
      { ...freshHomeTab('b'), title: 'Registry' },
    ];
    const strip = mount(<TabStrip tabs={tabs} activeId="a" onSelect={noop} onClose={noop} onMove={noop} onNew={noop} />);
    const handles = [...strip.querySelectorAll(`[${DRAG_REGION_ATTR}]`)];
    // The outer container, its top band, the tab row and the right-hand spacer.
    expect(handles).toHaveLength(4);
    for (const handle of handles) expect(handle.classList.contains('titlebar-drag')).toBe(true);
    expect(press(strip.querySelector('[data-tab-row]')!).requests).toEqual(['shell:window.start_dragging']);
    const title = [...strip.querySelectorAll('[data-tab-id="b"] span')].find((s) => s.textContent === 'Registry')!;
    expect(press(title).requests).toEqual([]);
    expect(press(strip.querySelector('[data-tab-id="b"]')!).requests).toEqual([]);
    expect(press(strip.querySelector('button[aria-label="New tab"]')!).requests).toEqual([]);
  });

  it('the footer is a handle, and its texts are not', () => {
    const footer = mount(<StatusFooter hit={null} figures={UNKNOWN_FIGURES} status={null} />);
    const element = footer.querySelector('footer')!;
    expect(element.hasAttribute(DRAG_REGION_ATTR)).toBe(true);
    expect(press(element).requests).toEqual(['shell:window.start_dragging']);
    expect(press(footer.querySelector('[data-status-line]')!).requests).toEqual([]);
    expect(press(footer.querySelector('[data-footer-figures] span')!).requests).toEqual([]);
  });
});
