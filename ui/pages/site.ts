import { REGISTRY_BASE } from '../bridge/config';

/** Where the node software and this browser are developed. */
export const SOURCE_REPOSITORY_URL = 'https://github.com/vorn-network/nolt';

export function hostOf(base: string): string {
  try {
    return new URL(base).host;
  } catch {
    return base.replace(/^[a-z]+:\/\//i, '').replace(/\/.*$/, '');
  }
}

export const REGISTRY_HOST = hostOf(REGISTRY_BASE);
export const REGISTRY_SIGNUP_URL = `${REGISTRY_BASE}/registry`;

/**
 * Opens a page of the registry site in a new window. Inside the NOLT window
 * the shell hands new-window requests to the system browser.
 */
export function openRegistrySignup(): void {
  window.open(REGISTRY_SIGNUP_URL, '_blank', 'noopener,noreferrer');
}
