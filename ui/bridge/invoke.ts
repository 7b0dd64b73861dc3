// The page's door to the desktop shell. Inside the NOLT window the shell
// injects `window.__NOLT__` before any page script runs; in an ordinary web
// browser it is absent and every call rejects at once, which is the signal
// for the command wrappers to use their fallbacks.

/** What the shell's start-up script puts on `window`. */
export interface ShellHost {
  /** True when the shell keeps a start-up timeline and wants the page's own marks. */
  readonly tracing?: boolean;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  on(event: string, handler: (payload: unknown) => void): () => void;
}

/** The rejection of every call made outside the NOLT window. */
export const NO_SHELL = 'the NOLT shell is not available';

export function shellHost(): ShellHost | undefined {
  if (typeof window === 'undefined') return undefined;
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
