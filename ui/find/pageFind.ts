// Find in the interface's own pages (built-in and result pages): the text
// under the page area, and only there, never the chrome around it. Matches
// are marked with the CSS Custom Highlight API, which leaves the page's DOM
// as it is; an engine without it shows the current match as the selection.
import { findMatches } from './match';
import type { TextMatch, TextSegment } from './match';

/** The highlight names the page's stylesheet colours (./find.css). */
export const ALL_MATCHES = 'nolt-find';
export const CURRENT_MATCH = 'nolt-find-current';

const SKIPPED = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'INPUT', 'SELECT']);
// The initial value of display is inline (an engine that computes no style answers '').
const INLINE = /^(inline|contents|$)/;

/** The text nodes under `root` a reader sees, in document order, with where blocks begin. */
export function pageText(root: Element): { nodes: Text[]; segments: TextSegment[] } {
  const blocks = new Map<Element, Element>();
  const blockOf = (element: Element): Element => {
    const known = blocks.get(element);
    if (known !== undefined) return known;
    const display = getComputedStyle(element).display;
    const block = element === root || !INLINE.test(display) || element.parentElement === null ? element : blockOf(element.parentElement);
    blocks.set(element, block);
    return block;
  };
  const hidden = (element: Element): boolean => {
    for (let e: Element | null = element; e !== null && e !== root; e = e.parentElement) {
      if (SKIPPED.has(e.tagName) || (e as HTMLElement).hidden || e.getAttribute('aria-hidden') === 'true') return true;
    }
    return typeof element.checkVisibility === 'function' && !element.checkVisibility();
  };
  const nodes: Text[] = [];
  const segments: TextSegment[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let lastBlock: Element | null = null;
  for (let node = walker.nextNode() as Text | null; node !== null; node = walker.nextNode() as Text | null) {
    const parent = node.parentElement;
    if (parent === null || node.data.length === 0 || hidden(parent)) continue;
    const block = blockOf(parent);
    nodes.push(node);
    segments.push({ text: node.data, breakBefore: lastBlock !== null && block !== lastBlock });
    lastBlock = block;
  }
  return { nodes, segments };
}

function rangeOf(nodes: readonly Text[], match: TextMatch): Range {
  const range = nodes[0]!.ownerDocument.createRange();
  range.setStart(nodes[match.start.segment]!, match.start.offset);
  range.setEnd(nodes[match.end.segment]!, match.end.offset);
  return range;
}

interface HighlightRegistry {
  set(name: string, highlight: unknown): void;
  delete(name: string): void;
}
type HighlightConstructor = new (...ranges: Range[]) => unknown;

function highlightApi(): { registry: HighlightRegistry; Highlight: HighlightConstructor } | null {
  const css = globalThis.CSS as { highlights?: HighlightRegistry } | undefined;
  const Highlight = (globalThis as { Highlight?: HighlightConstructor }).Highlight;
  return css?.highlights !== undefined && Highlight !== undefined ? { registry: css.highlights, Highlight } : null;
}

export interface PageFinder {
  /** Finds `query` afresh; answers the number of matches. */
  search(query: string, caseSensitive: boolean): number;
  /** Marks match `index` (0-based) as the current one and scrolls it into view. */
  show(index: number): void;
  /** Takes every mark away. */
  clear(): void;
}

/**
 * A finder over the text under `root`, as it is at each search. The text is
 * read once and again only after the page changed (each key typed is a new
 * search); `clear` stops watching.
 */
export function pageFinder(root: Element): PageFinder {
  let ranges: Range[] = [];
  let text: ReturnType<typeof pageText> | null = null;
  const api = highlightApi();
  const watcher = typeof MutationObserver === 'undefined' ? null : new MutationObserver(() => (text = null));
  const clear = () => {
    api?.registry.delete(ALL_MATCHES);
    api?.registry.delete(CURRENT_MATCH);
    ranges = [];
  };
  return {
    search(query, caseSensitive) {
      clear();
      if (text === null || watcher === null) {
        text = pageText(root);
        watcher?.disconnect();
        watcher?.observe(root, { subtree: true, childList: true, characterData: true, attributes: true });
      }
      const { nodes, segments } = text;
      ranges = findMatches(segments, query, caseSensitive).map((m) => rangeOf(nodes, m));
      if (api !== null && ranges.length > 0) api.registry.set(ALL_MATCHES, new api.Highlight(...ranges));
      return ranges.length;
    },
    show(index) {
      const range = ranges[index];
      if (range === undefined) return;
      if (api !== null) api.registry.set(CURRENT_MATCH, new api.Highlight(range));
      else {
        const selection = root.ownerDocument.getSelection();
        selection?.removeAllRanges();
        selection?.addRange(range);
      }
      const target = range.startContainer.parentElement;
      target?.scrollIntoView?.({ block: 'center', inline: 'nearest' });
    },
    clear() {
      clear();
      watcher?.disconnect();
      text = null;
    },
  };
}
