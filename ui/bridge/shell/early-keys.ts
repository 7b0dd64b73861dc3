// Keys typed before the interface listened. The window keeps every key
// pressed from the moment it shows until the page asks for them here; the
// first ask ends the keeping, and later keys reach the page as usual.
// Outside the NOLT window there is nothing kept, and the answer is empty.

/** A key press as the page's keyboard events name it. */
export interface TypedKey {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
}

interface ReplyChannel {
  postMessage(message: object): Promise<unknown>;
}

function channel(): ReplyChannel | undefined {
  if (typeof window === 'undefined') return undefined;
  const handlers = (window as unknown as { webkit?: { messageHandlers?: Record<string, ReplyChannel | undefined> } }).webkit
    ?.messageHandlers;
  return handlers?.noltEarlyKeys;
}

function isTypedKey(value: unknown): value is TypedKey {
  if (typeof value !== 'object' || value === null) return false;
  const k = value as Record<string, unknown>;
  return typeof k.key === 'string' && ['ctrl', 'shift', 'alt', 'meta'].every((m) => typeof k[m] === 'boolean');
}

/** The keys the window kept, oldest first; empty outside the window or when the answer cannot be read. */
export async function takeEarlyKeys(): Promise<TypedKey[]> {
  const target = channel();
  if (target === undefined) return [];
  try {
    const text = await target.postMessage({});
    const list: unknown = typeof text === 'string' ? JSON.parse(text) : [];
    return Array.isArray(list) ? list.filter(isTypedKey) : [];
  } catch {
    return [];
  }
}
