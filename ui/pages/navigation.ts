// How a page's controls go elsewhere. A click goes there in this tab; a
// middle click, or a click with Ctrl, opens it in a tab behind this one
// (with Shift too, in front), as a link does in any browser.
import type { NewTabPlace } from '../content/events';

/** Goes to `input` as if it had been submitted: in this tab, or in a new tab at `place`. */
export type Navigate = (input: string, place?: NewTabPlace) => void;

/** Where a click asks to open: Ctrl (or Cmd) asks for a tab, in front with Shift too. */
export function clickPlace(e: Pick<MouseEvent, 'ctrlKey' | 'metaKey' | 'shiftKey'>): NewTabPlace | undefined {
  if (!e.ctrlKey && !e.metaKey) return undefined;
  return e.shiftKey ? 'front' : 'back';
}

/** The props of a control that goes to `input`. */
export function goesTo(onNavigate: Navigate, input: string) {
  return {
    onClick: (e: MouseEvent) => onNavigate(input, clickPlace(e)),
    onAuxClick: (e: MouseEvent) => {
      if (e.button !== 1) return;
      e.preventDefault();
      onNavigate(input, e.shiftKey ? 'front' : 'back');
    },
    // The middle button would start the engine's auto-scroll.
    onMouseDown: (e: MouseEvent) => {
      if (e.button === 1) e.preventDefault();
    },
  };
}
