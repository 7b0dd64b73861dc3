// The deep links the process was started with.
import { invoke } from '../invoke';

export async function launchDeepLinks(): Promise<string[] | null> {
  const urls = await invoke<string[] | null>('shell:deep_link.get_current');
  return Array.isArray(urls) && urls.length > 0 ? urls : null;
}
