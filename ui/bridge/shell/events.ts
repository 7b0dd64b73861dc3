// Application events sent by the shell (for example "nolt://open").
import { invoke, NO_SHELL, shellHost } from '../invoke';

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const host = shellHost();
  if (host === undefined) throw NO_SHELL;
  await invoke('shell:event.listen', { event });
  const off = host.on(event, handler as (payload: unknown) => void);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    off();
    invoke('shell:event.unlisten', { event }).catch(() => undefined);
  };
}
