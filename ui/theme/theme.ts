export type Theme = 'light' | 'dark';

export const THEME_KEY = 'nolt.theme';

export interface ThemeEnv {
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  prefersLight: () => boolean;
}

export function browserThemeEnv(): ThemeEnv {
  let storage: ThemeEnv['storage'] = null;
  try {
    storage = window.localStorage;
  } catch {
    storage = null;
  }
  return {
    storage,
    prefersLight: () => {
      try {
        return window.matchMedia('(prefers-color-scheme: light)').matches;
      } catch {
        return false;
      }
    },
  };
}

/** The stored choice when valid, else the system preference; dark when nothing can be read. */
export function readTheme(env: ThemeEnv): Theme {
  let stored: string | null = null;
  try {
    stored = env.storage ? env.storage.getItem(THEME_KEY) : null;
  } catch {
    stored = null;
  }
  if (stored === 'light' || stored === 'dark') return stored;
  return env.prefersLight() ? 'light' : 'dark';
}

/** Writes the attribute first, so the page restyles even when storing fails. */
export function applyTheme(theme: Theme, root: Pick<Element, 'setAttribute'>, env: Pick<ThemeEnv, 'storage'>): void {
  root.setAttribute('data-theme', theme);
  try {
    env.storage?.setItem(THEME_KEY, theme);
  } catch {
    // this run keeps the theme; the next start falls back to the system
  }
}

export function toggledTheme(theme: string): Theme {
  return theme === 'dark' ? 'light' : 'dark';
}
