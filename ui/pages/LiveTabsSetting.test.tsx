// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SettingsAnswer, SettingsReport } from '../bridge/types';
import { LIVE_TABS_REFUSAL, liveTabs } from '../content/liveLimit';

const bridge = vi.hoisted(() => ({
  getSettings: vi.fn<() => Promise<SettingsReport | null>>(),
  setLiveRealmTabs: vi.fn<(count: string) => Promise<SettingsAnswer>>(),
}));
vi.mock('../bridge/commands', () => bridge);

const { LiveTabsSetting } = await import('./LiveTabsSetting');

const report = (liveRealmTabs: number): SettingsReport => ({
  gateway: '',
  environmentGateway: null,
  restoreTabs: true,
  settingsPath: '/home/u/.vorn/browser/settings.toml',
  problem: null,
  liveRealmTabs,
});

let root: HTMLElement;

const settle = () =>
  act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
const field = () => root.querySelector<HTMLInputElement>('[data-live-tabs-field]')!;
const shown = (attribute: string) => root.querySelector(`[${attribute}]`)?.textContent ?? null;

async function typeAndSave(value: string) {
  await act(async () => {
    field().value = value;
    field().dispatchEvent(new Event('input', { bubbles: true }));
  });
  await act(async () => {
    root.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
  });
  await settle();
}

beforeEach(async () => {
  root = document.createElement('div');
  document.body.append(root);
  bridge.getSettings.mockReset().mockResolvedValue(report(5));
  bridge.setLiveRealmTabs.mockReset().mockImplementation(async (count) => ({ ok: true, settings: report(Number(count)) }));
  await act(async () => {
    render(<LiveTabsSetting />, root);
  });
  await settle();
});

afterEach(() => {
  render(null, root);
  root.remove();
});

describe('LiveTabsSetting', () => {
  it('shows the saved number', () => {
    expect(field().value).toBe('5');
    expect(field().disabled).toBe(false);
  });

  it('refuses a number out of range beside the field and saves nothing', async () => {
    await typeAndSave('40');
    expect(shown('data-live-tabs-error')).toBe(LIVE_TABS_REFUSAL);
    expect(bridge.setLiveRealmTabs).not.toHaveBeenCalled();
    expect(field().value).toBe('40');
  });

  it('saves a good number and the open tabs follow it at once', async () => {
    const heard = vi.fn();
    const stop = liveTabs.subscribe(heard);
    await typeAndSave('3');
    stop();
    expect(bridge.setLiveRealmTabs).toHaveBeenCalledWith('3');
    expect(heard).toHaveBeenCalledWith(3);
    expect(liveTabs.get()).toBe(3);
    expect(shown('data-live-tabs-saved')).toBe('Saved: 3 realm tabs keep their page alive.');
    expect(shown('data-live-tabs-error')).toBeNull();
  });

  it('shows the backend refusal as it is', async () => {
    bridge.setLiveRealmTabs.mockResolvedValueOnce({ ok: false, error: 'settings file is damaged' });
    await typeAndSave('2');
    expect(shown('data-live-tabs-error')).toBe('settings file is damaged');
    expect(shown('data-live-tabs-saved')).toBeNull();
  });
});
