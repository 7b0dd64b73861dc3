// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { LightWalletInfo } from '../bridge/types';
import { BROWSER_STORAGE_KEY } from './storage';
import { FakeShell, SAMPLE_DOCUMENT } from './testing';
import { WalletButton } from './WalletButton';
import { storageNote } from './WalletPanel';

const V2 = SAMPLE_DOCUMENT;

let root: HTMLElement;
const w = window as unknown as Record<string, unknown>;

beforeEach(() => {
  localStorage.clear();
  root = document.createElement('div');
  document.body.append(root);
  w.PublicKeyCredential = class {};
  Object.defineProperty(navigator, 'credentials', { configurable: true, value: { create: async () => null, get: async () => null } });
});
afterEach(() => {
  render(null, root);
  root.remove();
  delete w.__NOLT__;
  delete w.PublicKeyCredential;
});

/** Lets effects, command answers and re-renders run to the end. */
async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((r) => setTimeout(r, 0)));
}
async function mount(shell?: FakeShell) {
  if (shell) w.__NOLT__ = shell;
  await act(() => render(<WalletButton />, root));
  await settle();
}
const balanceButton = () => root.querySelector<HTMLButtonElement>('button[data-wallet-pill]')!;
const dialog = () => root.querySelector<HTMLElement>('[role="dialog"][aria-label="Light wallet"]');
const buttonNamed = (name: string) => [...(dialog()?.querySelectorAll('button') ?? [])].find((b) => b.textContent === name);
async function openPanel() {
  await act(() => balanceButton().click());
  await settle();
}

describe('storageNote', () => {
  it.each<[Partial<LightWalletInfo>, string]>([
    [{ icloud: true, platform: 'macos' }, 'Keys & address sync via iCloud Drive when signed into iCloud.'],
    [{ icloud: false, platform: 'macos' }, 'iCloud Drive not found — storing on this Mac only.'],
    [{ icloud: false, platform: 'linux' }, 'Keys live in a local folder on this computer.'],
    [{ icloud: false, platform: 'web' }, "Keys live in this browser's local storage on this computer."],
  ])('%j', (info, note) => {
    expect(storageNote(info as LightWalletInfo)).toBe(note);
  });
});

describe('the storage box', () => {
  const shellWith = (info: Partial<LightWalletInfo>) => {
    const shell = new FakeShell();
    Object.assign(shell.info, info);
    return shell;
  };
  it.each<[string, FakeShell | undefined, { title: string; label: string; directory: boolean; icloudLine: boolean; openFolder: boolean }]>([
    [
      'iCloud on a Mac',
      shellWith({ platform: 'macos', storageKind: 'icloud', storageLabel: 'iCloud Drive / NOLT', directory: '/Users/u/Library/Mobile Documents/com~apple~CloudDocs/NOLT', icloud: true }),
      { title: 'iCloud', label: 'iCloud Drive / NOLT', directory: false, icloudLine: true, openFolder: false },
    ],
    [
      'a Mac without iCloud',
      shellWith({ platform: 'macos', storageLabel: 'This Mac (iCloud Drive unavailable)', directory: '/Users/u/Library/Application Support/NOLT/light-wallet' }),
      { title: 'Wallet directory', label: 'This Mac (iCloud Drive unavailable)', directory: true, icloudLine: false, openFolder: true },
    ],
    ['Linux', shellWith({}), { title: 'Wallet directory', label: 'Local folder', directory: true, icloudLine: false, openFolder: true }],
    ['an ordinary browser', undefined, { title: 'Wallet directory', label: 'Browser storage (dev)', directory: true, icloudLine: false, openFolder: false }],
  ])('on %s', async (_name, shell, expected) => {
    await mount(shell);
    await openPanel();
    const text = dialog()!.textContent!;
    const info = shell?.info ?? { directory: 'localStorage', icloud: false };
    expect(text).toContain(expected.title);
    expect(text).toContain(expected.label);
    expect(root.querySelector('[data-testid="wallet-directory"]')?.textContent ?? null).toBe(expected.directory ? info.directory : null);
    expect(text.includes('iCloud Drive → NOLT → light-wallet.json')).toBe(expected.icloudLine);
    expect(text.includes(' (backed by iCloud Drive)')).toBe(info.icloud);
    expect(text.includes('Passkey · keys file on disk (iCloud) · no recovery seed')).toBe(info.icloud);
    expect(buttonNamed('Open folder…') !== undefined).toBe(expected.openFolder);
  });

  it('says when the folder cannot be opened', async () => {
    const shell = shellWith({});
    shell.failing.add('light_wallet_reveal');
    await mount(shell);
    await openPanel();
    await act(() => buttonNamed('Open folder…')!.click());
    await settle();
    expect(dialog()!.querySelector('[role="alert"]')?.textContent).toBe('Open folder only works in the NOLT app (not plain browser).');
  });
});

describe('the faces while locked', () => {
  it.each<[string, () => void, string, string]>([
    ['no wallet anywhere', () => undefined, '0', 'Create with passkey'],
    ['no wallet and no WebAuthn', () => delete w.PublicKeyCredential, '0', 'Create with passphrase'],
    ['a stored wallet of 12.5', () => localStorage.setItem(BROWSER_STORAGE_KEY, JSON.stringify(V2)), '12.50', 'Unlock with passkey'],
    [
      'a stored passphrase wallet',
      () => localStorage.setItem(BROWSER_STORAGE_KEY, JSON.stringify({ ...V2, passkeyCredId: '', lock: 'passphrase', kdfIterations: 600000 })),
      '12.50',
      'Unlock with passphrase',
    ],
    ['a stored wallet of 0', () => localStorage.setItem(BROWSER_STORAGE_KEY, JSON.stringify({ ...V2, balance: 0 })), '0.0000', 'Unlock with passkey'],
  ])('%s', async (_name, arrange, figure, action) => {
    arrange();
    await mount();
    expect(balanceButton().textContent).toBe(`VORN ${figure}`);
    // The name begins with the text the button shows.
    expect(balanceButton().getAttribute('aria-label')).toBe(`VORN ${figure} light wallet balance`);
    expect(balanceButton().getAttribute('aria-expanded')).toBe('false');
    await openPanel();
    expect(balanceButton().getAttribute('aria-expanded')).toBe('true');
    const primary = [...dialog()!.querySelectorAll('button.btn-primary')].map((b) => b.textContent);
    expect(primary).toEqual([action]);
  });

  it.each<[string, boolean]>([
    ['where passkeys work', true],
    ['where they do not', false],
  ])('says an unreadable wallet file cannot be read and leaves it alone, %s', async (_name, passkeys) => {
    if (!passkeys) delete w.PublicKeyCredential;
    const shell = new FakeShell();
    shell.file = '{"version": 2, "addr';
    await mount(shell);
    await openPanel();
    // Not an empty wallet: its balance is unknown, and the button says why.
    expect(balanceButton().textContent).toBe('VORN —');
    expect(balanceButton().getAttribute('aria-label')).toBe('VORN — light wallet balance: the wallet file cannot be read');
    expect(dialog()!.textContent).toContain('The wallet file cannot be read');
    expect(dialog()!.textContent).not.toMatch(/locked with a passkey|Unlock/);
    // Whether it was locked with a passkey or a passphrase cannot be read either.
    expect(dialog()!.textContent).toContain('forget your passkey or passphrase →');
    expect(dialog()!.querySelectorAll('button.btn-primary')).toHaveLength(0);
    const folderButtons = [...dialog()!.querySelectorAll<HTMLButtonElement>('button')].filter((b) => b.textContent === 'Open folder…');
    expect(folderButtons).toHaveLength(1);
    const openFolder = folderButtons[0]!;
    await act(() => openFolder.click());
    await settle();
    expect(shell.calls.map((c) => c.command)).toContain('light_wallet_reveal');
    expect(shell.calls.map((c) => c.command)).not.toContain('light_wallet_save');
    expect(shell.calls.map((c) => c.command)).not.toContain('light_wallet_wipe');
    expect(shell.file).toBe('{"version": 2, "addr');
  });

  it('shows a refused registration on the error line', async () => {
    await mount();
    await openPanel();
    await act(() => buttonNamed('Create with passkey')!.click());
    await settle();
    expect(dialog()!.querySelector('[role="alert"]')?.textContent).toBe('Passkey registration cancelled');
    expect(buttonNamed('Create with passkey')).toBeDefined();
  });

  it('offers a passphrase when the passkey gives no PRF output', async () => {
    const withoutPrf = { rawId: new Uint8Array(16).buffer, getClientExtensionResults: () => ({}) };
    Object.defineProperty(navigator, 'credentials', { configurable: true, value: { create: async () => withoutPrf, get: async () => withoutPrf } });
    await mount();
    await openPanel();
    await act(() => buttonNamed('Create with passkey')!.click());
    await settle();
    expect(dialog()!.querySelector('[role="alert"]')?.textContent).toBe('Could not create wallet');
    expect(dialog()!.textContent).toContain('This passkey cannot lock a wallet (it offers no PRF)');
    expect(buttonNamed('Create with passphrase')).toBeDefined();
    expect(localStorage.getItem(BROWSER_STORAGE_KEY)).toBeNull();
  });
});

describe('closing the panel', () => {
  it.each<[string, () => void]>([
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a press outside', () => document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))],
    ['Dismiss', () => buttonNamed('Dismiss')!.click()],
  ])('by %s', async (_name, close) => {
    await mount();
    await openPanel();
    await act(close);
    expect(dialog()).toBeNull();
  });

  it('stays open for a press inside it', async () => {
    await mount();
    await openPanel();
    await act(() => {
      dialog()!.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    });
    expect(dialog()).not.toBeNull();
  });
});

it('marks every element of the button and the panel as no-drag', async () => {
  await mount(new FakeShell());
  await openPanel();
  const elements = [...root.querySelectorAll('*')].filter((e) => e.tagName !== 'svg' && !e.closest('svg'));
  expect(elements.length).toBeGreaterThan(20);
  const unmarked = elements.filter((e) => !e.hasAttribute('data-no-drag') || !e.classList.contains('titlebar-no-drag')).map((e) => e.outerHTML.slice(0, 80));
  expect(unmarked).toEqual([]);
});
