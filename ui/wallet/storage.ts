import { invoke } from '../bridge/invoke';
import type { LightWalletInfo } from '../bridge/types';
import { parseWalletDocument, serializeWalletDocument, type WalletDocument } from './document';

// The wallet document lives in the wallet file through the native commands;
// in an ordinary browser, where those are missing, it lives in local storage.

export const BROWSER_STORAGE_KEY = 'nolt-light-wallet-v1';

/** A command's result, or null when there is no shell or the command fails. */
export async function invokeOrNull<T>(command: string, args?: Record<string, unknown>): Promise<T | null> {
  try {
    const result = await invoke<T>(command, args ?? {});
    return result ?? null;
  } catch {
    return null;
  }
}

function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readBrowserDocument(): string | null {
  try {
    return browserStorage()?.getItem(BROWSER_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

function forgetBrowserDocument(): void {
  try {
    browserStorage()?.removeItem(BROWSER_STORAGE_KEY);
  } catch {
    // Nothing to forget when the storage cannot be reached.
  }
}

function isStorageInfo(value: unknown): value is LightWalletInfo {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.platform === 'string' &&
    typeof v.storageKind === 'string' &&
    typeof v.storageLabel === 'string' &&
    typeof v.directory === 'string' &&
    typeof v.filePath === 'string' &&
    typeof v.exists === 'boolean' &&
    typeof v.icloud === 'boolean'
  );
}

/** Where the wallet is kept: the native answer, or a description of the browser storage. */
export async function loadStorageInfo(): Promise<LightWalletInfo> {
  const info = await invokeOrNull<unknown>('light_wallet_info');
  if (isStorageInfo(info)) return info;
  return {
    platform: 'web',
    storageKind: 'local',
    storageLabel: 'Browser storage (dev)',
    directory: 'localStorage',
    filePath: `localStorage:${BROWSER_STORAGE_KEY}`,
    exists: readBrowserDocument() !== null,
    icloud: false,
  };
}

export async function revealWalletFolder(): Promise<string | null> {
  const path = await invokeOrNull<unknown>('light_wallet_reveal');
  return typeof path === 'string' ? path : null;
}

/**
 * The stored document: the wallet file first, then the browser storage. A
 * document found only in the browser storage is saved again, which moves it
 * into the wallet file whenever the commands work.
 */
export async function loadWallet(): Promise<WalletDocument | null> {
  const fileText = await invokeOrNull<unknown>('light_wallet_load');
  const fromFile = typeof fileText === 'string' ? parseWalletDocument(fileText) : null;
  if (fromFile) return fromFile;
  const browserText = readBrowserDocument();
  const fromBrowser = browserText === null ? null : parseWalletDocument(browserText);
  if (!fromBrowser) return null;
  await saveWallet(fromBrowser);
  return fromBrowser;
}

/**
 * Writes the document to the wallet file, or to the browser storage when the
 * file cannot be written. When neither takes it the save fails, so that a
 * new wallet or a send is never reported as done while nothing was kept.
 */
export async function saveWallet(doc: WalletDocument): Promise<void> {
  const json = serializeWalletDocument(doc);
  const saved = await invokeOrNull<unknown>('light_wallet_save', { json });
  if (saved !== null) {
    forgetBrowserDocument();
    return;
  }
  const storage = browserStorage();
  try {
    if (!storage) throw new Error('no storage');
    storage.setItem(BROWSER_STORAGE_KEY, json);
  } catch {
    throw new Error('Could not save the wallet on this device');
  }
}

export async function wipeWallet(): Promise<void> {
  const wiped = await invokeOrNull<unknown>('light_wallet_wipe');
  if (wiped === null) forgetBrowserDocument();
}
