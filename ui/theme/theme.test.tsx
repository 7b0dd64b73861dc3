// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { applyTheme, readTheme, THEME_KEY, toggledTheme } from './theme';
import type { ThemeEnv } from './theme';
import { ThemeProvider, useTheme } from './ThemeProvider';

function memoryStorage(initial: Record<string, string> = {}, opts: { readFails?: boolean; writeFails?: boolean } = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    storage: {
      getItem: (k: string) => {
        if (opts.readFails) throw new Error('denied');
        return data.get(k) ?? null;
      },
      setItem: (k: string, v: string) => {
        if (opts.writeFails) throw new Error('full');
        data.set(k, v);
      },
    },
  };
}

// [case, stored, system prefers light, reading storage fails, theme]
const READINGS: [string, Record<string, string>, boolean, boolean, string][] = [
  ['stored light on a dark system', { [THEME_KEY]: 'light' }, false, false, 'light'],
  ['stored dark on a light system', { [THEME_KEY]: 'dark' }, true, false, 'dark'],
  ['invalid value, light system', { [THEME_KEY]: 'blue' }, true, false, 'light'],
  ['nothing stored, dark system', {}, false, false, 'dark'],
  ['storage unreadable, light system', { [THEME_KEY]: 'dark' }, true, true, 'light'],
  ['storage unreadable, dark system', {}, false, true, 'dark'],
];

describe('readTheme', () => {
  it.each(READINGS)('%s', (_n, stored, light, readFails, expected) => {
    const { storage } = memoryStorage(stored, { readFails });
    expect(readTheme({ storage, prefersLight: () => light })).toBe(expected);
  });

  it('reads dark without any storage', () => {
    expect(readTheme({ storage: null, prefersLight: () => false })).toBe('dark');
  });
});

// The script that sets the theme before the interface loads must read as
// readTheme does, or a start would flash one theme and then the other.
describe('early theme script', () => {
  const script = readFileSync(resolve(__dirname, 'early-theme.js'), 'utf8');
  function runEarly(storage: Pick<Storage, 'getItem'>, matchMedia: ((query: string) => { matches: boolean }) | undefined): string | null {
    const root = document.createElement('html');
    new Function('localStorage', 'window', 'document', script)(storage, { matchMedia }, { documentElement: root });
    return root.getAttribute('data-theme');
  }

  it.each(READINGS)('%s', (_n, stored, light, readFails, expected) => {
    const { storage } = memoryStorage(stored, { readFails });
    const matchMedia = (query: string) => ({ matches: query === '(prefers-color-scheme: light)' && light });
    expect(runEarly(storage, matchMedia)).toBe(expected);
  });

  it('reads dark when the system cannot be asked', () => {
    expect(runEarly(memoryStorage().storage, undefined)).toBe('dark');
  });
});

describe('applyTheme', () => {
  it('sets the attribute and stores the choice', () => {
    const { storage, data } = memoryStorage();
    const root = document.createElement('html');
    applyTheme('light', root, { storage });
    expect(root.getAttribute('data-theme')).toBe('light');
    expect(data.get(THEME_KEY)).toBe('light');
  });

  it('still sets the attribute when storing fails', () => {
    const { storage } = memoryStorage({}, { writeFails: true });
    const root = document.createElement('html');
    expect(() => applyTheme('dark', root, { storage })).not.toThrow();
    expect(root.getAttribute('data-theme')).toBe('dark');
  });

  it('a first start stores the system reading, which then holds', () => {
    const { storage, data } = memoryStorage();
    const root = document.createElement('html');
    const light: ThemeEnv = { storage, prefersLight: () => true };
    applyTheme(readTheme(light), root, light);
    expect(data.get(THEME_KEY)).toBe('light');
    expect(readTheme({ storage, prefersLight: () => false })).toBe('light');
  });

  it.each([
    ['dark', 'light'],
    ['light', 'dark'],
    ['blue', 'dark'],
  ])('toggles %s to %s', (from, to) => {
    expect(toggledTheme(from)).toBe(to);
  });
});

describe('useTheme', () => {
  function Probe() {
    const { theme, toggleTheme } = useTheme();
    return (
      <button type="button" onClick={toggleTheme}>
        {theme}
      </button>
    );
  }

  it('fails outside the provider with its message', () => {
    const host = document.createElement('div');
    expect(() => render(<Probe />, host)).toThrow('useTheme must be used within ThemeProvider');
  });

  it('toggles and applies the theme inside the provider', async () => {
    localStorage.setItem(THEME_KEY, 'dark');
    const host = document.createElement('div');
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
      host,
    );
    const button = host.querySelector('button')!;
    expect(button.textContent).toBe('dark');
    // act() runs the re-render and its effects before returning, however busy the machine.
    await act(() => button.click());
    expect(button.textContent).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
  });
});
