// Where the suggestion list stands under the address field. The field can
// be narrow (a small window, a realm page with its naming control): the
// list keeps a readable width and moves left rather than out of the window.

/** The list is never narrower than this while the window allows it. */
export const LIST_MIN_WIDTH = 448;
/** Room kept between the list and the window's edges. */
export const WINDOW_MARGIN = 8;

export interface FieldBox {
  left: number;
  width: number;
}

export interface ListPlacement {
  /** From the field's left edge to the list's. */
  offset: number;
  width: number;
}

/** The list as wide as the field, at least LIST_MIN_WIDTH, inside the window's margins. */
export function listPlacement(field: FieldBox, windowWidth: number): ListPlacement {
  const room = Math.max(0, windowWidth - 2 * WINDOW_MARGIN);
  const width = Math.min(Math.max(field.width, LIST_MIN_WIDTH), room);
  const left = Math.max(WINDOW_MARGIN, Math.min(field.left, windowWidth - WINDOW_MARGIN - width));
  return { offset: left - field.left, width };
}
