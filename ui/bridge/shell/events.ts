// Application events sent by the shell (for example "nolt://open").
import { invoke, shellHost } from "../shell";

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const host = shellHost();
  if (host === undefined) throw "the NOLT shell is not available";
  await invoke("shell:event.listen", { event });
  const off = host.on(event, handler as (payload: unknown) => void);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    off();
    invoke("shell:event.unlisten", { event }).catch(() => undefined);
  };
}

export function emit(event: string, payload: unknown): Promise<void> {
  return invoke<void>("shell:event.emit", { event, payload }).then(() => undefined);
}
