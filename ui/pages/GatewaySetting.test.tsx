// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SettingsAnswer, SettingsReport } from '../bridge/types';
import { GATEWAY_REFUSALS } from './gateway';

const bridge = vi.hoisted(() => ({
  getSettings: vi.fn<() => Promise<SettingsReport | null>>(),
  setGateway: vi.fn<(url: string) => Promise<SettingsAnswer>>(),
  SETTINGS_NEED_THE_APP: 'Settings are kept by the NOLT app; this page runs without it.',
}));
vi.mock('../bridge/commands', () => bridge);

const { GatewaySetting } = await import('./GatewaySetting');

const report = (over: Partial<SettingsReport> = {}): SettingsReport => ({
  gateway: '',
  environmentGateway: null,
  restoreTabs: true,
  settingsPath: '/home/u/.vorn/browser/settings.toml',
  problem: null,
  liveRealmTabs: 6,
  ...over,
});

let root: HTMLElement;

async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

async function mount() {
  await act(async () => {
    render(<GatewaySetting />, root);
  });
  await settle();
}

const field = () => root.querySelector<HTMLInputElement>('[data-gateway-field]')!;
const button = (name: string) => [...root.querySelectorAll('button')].find((b) => b.textContent === name)!;
const shown = (attribute: string) => root.querySelector(`[${attribute}]`)?.textContent ?? null;

async function type(value: string) {
  await act(async () => {
    field().value = value;
    field().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function submit() {
  await act(async () => {
    root.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
  });
  await settle();
}

beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
  bridge.getSettings.mockReset().mockResolvedValue(report());
  // The backend keeps what it is given, as the rule it shares with the page says.
  bridge.setGateway.mockReset().mockImplementation(async (url) => ({ ok: true, settings: report({ gateway: url }) }));
});

afterEach(() => {
  render(null, root);
  root.remove();
});

describe('GatewaySetting', () => {
  it('starts empty by default, editable, with nothing to clear', async () => {
    await mount();
    // Named apart from the other Save buttons of the Settings page.
    expect(button('Save').getAttribute('aria-label')).toBe('Save gateway');
    expect(button('Clear').getAttribute('aria-label')).toBe('Clear gateway');
    expect(field().value).toBe('');
    expect(field().readOnly).toBe(false);
    expect(field().disabled).toBe(false);
    expect(button('Save').disabled).toBe(false);
    expect(button('Clear').disabled).toBe(true);
  });

  it('shows the saved gateway', async () => {
    bridge.getSettings.mockResolvedValue(report({ gateway: 'https://gw.test/' }));
    await mount();
    expect(field().value).toBe('https://gw.test/');
    expect(button('Clear').disabled).toBe(false);
  });

  it('saves the address as it is kept and shows it so', async () => {
    await mount();
    await type('  HTTPS://GW.Test/realms  ');
    await submit();
    expect(bridge.setGateway).toHaveBeenCalledWith('https://gw.test/realms/');
    expect(field().value).toBe('https://gw.test/realms/');
    expect(shown('data-gateway-saved')).toBe('Saved: realms the registry does not know open through https://gw.test/realms/');
    expect(shown('data-gateway-error')).toBeNull();
  });

  it.each<[string, string, string]>([
    ['plain http elsewhere', 'http://gw.test/', GATEWAY_REFUSALS.plainHttpElsewhere],
    ['no scheme', 'gw.test', GATEWAY_REFUSALS.notAWebAddress],
    ['a password', 'https://me:pw@gw.test/', GATEWAY_REFUSALS.userInfo],
    ['a query', 'https://gw.test/?x', GATEWAY_REFUSALS.queryOrFragment],
  ])('explains a refused address beside the field without saving it: %s', async (_name, typed, message) => {
    await mount();
    await type(typed);
    await submit();
    expect(bridge.setGateway).not.toHaveBeenCalled();
    expect(shown('data-gateway-error')).toBe(message);
    expect(field().getAttribute('aria-invalid')).toBe('true');
    expect(field().getAttribute('aria-describedby')).toBe(root.querySelector('[data-gateway-error]')!.id);
    expect(field().value).toBe(typed);
    expect(document.activeElement).toBe(field());
  });

  it('lets the explanation follow the typing once shown', async () => {
    await mount();
    await type('http://gw.test/');
    // Typing alone does not scold.
    expect(shown('data-gateway-error')).toBeNull();
    await act(async () => {
      field().dispatchEvent(new Event('blur'));
    });
    expect(shown('data-gateway-error')).toBe(GATEWAY_REFUSALS.plainHttpElsewhere);
    await type('https://gw.test/?');
    expect(shown('data-gateway-error')).toBe(GATEWAY_REFUSALS.queryOrFragment);
    await type('https://gw.test/');
    expect(shown('data-gateway-error')).toBeNull();
    expect(field().getAttribute('aria-invalid')).toBe('false');
  });

  it('shows the backend refusal when the save fails', async () => {
    const locked = 'settings file /h/settings.toml: /h/settings.toml.lock is locked by another process';
    bridge.setGateway.mockResolvedValue({ ok: false, error: locked });
    await mount();
    await type('https://gw.test/');
    await submit();
    expect(shown('data-gateway-error')).toBe(locked);
    expect(shown('data-gateway-saved')).toBeNull();
    expect(field().value).toBe('https://gw.test/');
  });

  it('clears the setting', async () => {
    bridge.getSettings.mockResolvedValue(report({ gateway: 'https://gw.test/' }));
    await mount();
    await act(async () => {
      button('Clear').click();
    });
    await settle();
    expect(bridge.setGateway).toHaveBeenCalledWith('');
    expect(field().value).toBe('');
    expect(shown('data-gateway-saved')).toBe('Cleared: no gateway is used.');
    expect(button('Clear').disabled).toBe(true);
  });

  it('shows VORN_GATEWAY_URL read-only while it wins', async () => {
    bridge.getSettings.mockResolvedValue(report({ gateway: 'https://saved.test/', environmentGateway: 'https://env.test' }));
    await mount();
    expect(field().value).toBe('https://env.test');
    expect(field().readOnly).toBe(true);
    expect(button('Save').disabled).toBe(true);
    expect(button('Clear').disabled).toBe(true);
    expect(shown('data-gateway-override')).toBe('VORN_GATEWAY_URL is set, so NOLT uses it instead of this setting (saved: https://saved.test/).');
    await submit();
    expect(bridge.setGateway).not.toHaveBeenCalled();
  });

  it('says why a damaged settings file is ignored', async () => {
    const problem = 'settings file /h/settings.toml is not a valid settings file (…); no gateway is saved until it is repaired or moved';
    bridge.getSettings.mockResolvedValue(report({ problem }));
    await mount();
    expect(shown('data-gateway-problem')).toBe(problem);
    expect(field().readOnly).toBe(false);
  });

  it('outside the app, says the setting needs it and offers nothing to change', async () => {
    bridge.getSettings.mockResolvedValue(null);
    await mount();
    expect(shown('data-gateway-no-app')).toBe(bridge.SETTINGS_NEED_THE_APP);
    expect(field().disabled).toBe(true);
    expect(button('Save').disabled).toBe(true);
    expect(button('Clear').disabled).toBe(true);
    await submit();
    expect(bridge.setGateway).not.toHaveBeenCalled();
  });
});
