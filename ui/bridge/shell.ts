// The page's door to the desktop shell. Inside the NOLT window the shell
// injects `window.__NOLT__` before any page script runs; in an ordinary web
// browser it is absent and every call rejects at once, which is the signal
// for the command wrappers to use their fallbacks.
//
// Window control, events and deep links live in three small modules under
// ./shell/ that are only fetched the first time one of them is needed.

/** The attribute that marks an element as a handle for moving the window. */
export const DRAG_REGION_ATTR: string = "data-nolt-drag-region";

/** What the shell's start-up script puts on `window`. */
export interface ShellHost {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  on(event: string, handler: (payload: unknown) => void): () => void;
}

const NO_SHELL = "the NOLT shell is not available";

export function shellHost(): ShellHost | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __NOLT__?: ShellHost }).__NOLT__;
}

/** True inside the NOLT window. */
export function hasShell(): boolean {
  return shellHost() !== undefined;
}

/**
 * Calls a backend command (or a shell facility, named "shell:group.op") with
 * one JSON object of arguments. Rejects with the error string.
 */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = shellHost();
  if (host === undefined) return Promise.reject(NO_SHELL);
  return host.invoke(command, args) as Promise<T>;
}

/** Subscribes to an application event; resolves to the function that ends the subscription. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const events = await import("./shell/events");
  return events.listen<T>(event, handler);
}

/** The vorn: addresses the process was started with, or null when there were none. */
export async function launchDeepLinks(): Promise<string[] | null> {
  const links = await import("./shell/deep-link");
  return links.launchDeepLinks();
}

export async function startWindowMove(): Promise<void> {
  const win = await import("./shell/window");
  return win.startWindowMove();
}

export async function toggleMaximize(): Promise<void> {
  const win = await import("./shell/window");
  return win.toggleMaximize();
}

export async function minimizeWindow(): Promise<void> {
  const win = await import("./shell/window");
  return win.minimizeWindow();
}

export async function closeWindow(): Promise<void> {
  const win = await import("./shell/window");
  return win.closeWindow();
}

const EXTERNAL_SCHEMES = ["http:", "https:", "mailto:", "tel:"];

/** Hands a http, https, mailto or tel address to the system's default handler. */
export function openExternal(url: string): Promise<void> {
  let scheme: string;
  try {
    scheme = new URL(url).protocol;
  } catch {
    return Promise.reject(`not a valid URL: ${url}`);
  }
  if (!EXTERNAL_SCHEMES.includes(scheme)) {
    return Promise.reject(`scheme ${scheme} is not opened outside the app`);
  }
  return invoke<void>("shell:opener.open_url", { url }).then(() => undefined);
}

/** Shows a folder in the file manager. */
export function revealFolder(path: string): Promise<void> {
  return invoke<void>("shell:opener.reveal_item", { path }).then(() => undefined);
}
