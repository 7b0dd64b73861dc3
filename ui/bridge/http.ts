import { REGISTRY_BASE } from './config';

/**
 * GET on the registry site. Anything but a successful JSON answer is null:
 * the fallbacks treat "unreachable", "error status" and "garbage" alike.
 */
export async function registryGet<T>(path: string, base: string = REGISTRY_BASE): Promise<T | null> {
  try {
    const response = await fetch(base + path, { cache: 'no-store' });
    if (!response.ok) return null;
    return (await response.json()) as T;
  } catch {
    return null;
  }
}
