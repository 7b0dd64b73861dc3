import type { LightWalletInfo } from '../bridge/types';
import { lockKind, type OpenWallet, type WalletDocument } from './document';
import { formatAmount } from './format';

// The wallet panel as one value: which face it shows and what it remembers
// between faces. Every change goes through `panelReducer`, so a face can
// only hold what belongs to it (an open wallet exists only on the open
// faces, a QR image only on the receive face).

export type Screen = 'main' | 'receive' | 'send1' | 'send2';

/** How the stored wallet opens: "legacy" is a version-1 document, "unreadable" a file that exists but cannot be read. */
export type StoredLock = 'passkey' | 'passphrase' | 'legacy' | 'unreadable';

/** What the storage holds, as last seen: the lock and, when the document could be read, its balance. */
export interface Stored {
  lock: StoredLock;
  balance: number | null;
}

export type Face =
  /** No wallet yet; `passphrase` when it will be locked with one (chosen, or no passkeys here). */
  | { kind: 'create'; passphrase: boolean; passkeyWithoutPrf: boolean }
  | { kind: 'unlock'; lock: StoredLock }
  | { kind: 'main' | 'send1' | 'send2'; wallet: OpenWallet }
  | { kind: 'receive'; wallet: OpenWallet; qr: string | null };

export type OpenFace = Extract<Face, { wallet: OpenWallet }>;

export interface SendFields {
  recipient: string;
  amount: string;
  memo: string;
}

export interface PassphraseFields {
  passphrase: string;
  passphraseAgain: string;
}

export interface PanelState {
  open: boolean;
  face: Face;
  stored: Stored | null;
  info: LightWalletInfo | null;
  busy: boolean;
  error: string | null;
  fields: SendFields & PassphraseFields;
  /** Whether this window offers WebAuthn at all; fixed for the page. */
  passkeys: boolean;
}

export type Field = keyof PanelState['fields'];

export type PanelAction =
  | { type: 'toggle' }
  | { type: 'close'; clearError: boolean }
  | { type: 'refreshed'; doc: WalletDocument | null; info: LightWalletInfo }
  | { type: 'started' }
  | { type: 'opened'; wallet: OpenWallet }
  /** A create or unlock ended without a wallet to show (failed, or outlived by a lock). */
  | { type: 'settled'; error: string | null; passkeyWithoutPrf?: boolean }
  | { type: 'locked' }
  | { type: 'wiped' }
  | { type: 'screen'; screen: Screen }
  | { type: 'qr'; wallet: OpenWallet; url: string }
  | { type: 'updated'; wallet: OpenWallet; sent: boolean }
  | { type: 'error'; message: string | null }
  | { type: 'field'; field: Field; value: string }
  | { type: 'choosePassphrase'; yes: boolean };

const EMPTY_FIELDS: PanelState['fields'] = { recipient: '', amount: '', memo: '', passphrase: '', passphraseAgain: '' };

function createFace(passkeys: boolean): Face {
  return { kind: 'create', passphrase: !passkeys, passkeyWithoutPrf: false };
}

export function initialPanel(passkeys: boolean): PanelState {
  return { open: false, face: createFace(passkeys), stored: null, info: null, busy: false, error: null, fields: EMPTY_FIELDS, passkeys };
}

export function storedLockOf(doc: WalletDocument): StoredLock {
  return doc.version === 1 ? 'legacy' : lockKind(doc);
}

export function isOpen(face: Face): face is OpenFace {
  return 'wallet' in face;
}

/** The face shown while no wallet is open, for what the storage holds; a create face keeps the user's choice. */
function lockedFace(state: PanelState, stored: Stored | null): Face {
  if (stored !== null) return { kind: 'unlock', lock: stored.lock };
  return state.face.kind === 'create' ? state.face : createFace(state.passkeys);
}

function withScreen(face: Face, screen: Screen): Face {
  if (!isOpen(face)) return face;
  return screen === 'receive' ? { kind: 'receive', wallet: face.wallet, qr: null } : { kind: screen, wallet: face.wallet };
}

function forgetPassphrase(fields: PanelState['fields']): PanelState['fields'] {
  return fields.passphrase === '' && fields.passphraseAgain === '' ? fields : { ...fields, passphrase: '', passphraseAgain: '' };
}

export function panelReducer(state: PanelState, action: PanelAction): PanelState {
  switch (action.type) {
    case 'toggle': {
      const open = !state.open;
      return {
        ...state,
        open,
        error: null,
        face: withScreen(state.face, 'main'),
        fields: open ? state.fields : forgetPassphrase(state.fields),
      };
    }
    case 'close':
      return {
        ...state,
        open: false,
        error: action.clearError ? null : state.error,
        face: withScreen(state.face, 'main'),
        fields: forgetPassphrase(state.fields),
      };
    case 'refreshed': {
      const stored: Stored | null = action.doc
        ? { lock: storedLockOf(action.doc), balance: action.doc.balance }
        : action.info.exists
          ? { lock: 'unreadable', balance: null }
          : null;
      return { ...state, stored, info: action.info, face: isOpen(state.face) ? state.face : lockedFace(state, stored) };
    }
    case 'started':
      return { ...state, busy: true, error: null };
    case 'opened':
      return {
        ...state,
        busy: false,
        face: { kind: 'main', wallet: action.wallet },
        stored: { lock: storedLockOf(action.wallet.doc), balance: action.wallet.balance },
        fields: forgetPassphrase(state.fields),
      };
    case 'settled': {
      const face: Face =
        action.passkeyWithoutPrf && state.face.kind === 'create'
          ? { kind: 'create', passphrase: true, passkeyWithoutPrf: true }
          : state.face;
      return { ...state, busy: false, error: action.error ?? state.error, face, fields: forgetPassphrase(state.fields) };
    }
    case 'locked':
      return { ...state, error: null, face: lockedFace(state, state.stored) };
    case 'wiped':
      return { ...state, stored: null, face: createFace(state.passkeys) };
    case 'screen':
      return { ...state, face: withScreen(state.face, action.screen) };
    case 'qr':
      if (state.face.kind !== 'receive' || state.face.wallet !== action.wallet) return state;
      return { ...state, face: { ...state.face, qr: action.url } };
    case 'updated': {
      if (!isOpen(state.face)) return state;
      const face: Face = action.sent ? { kind: 'main', wallet: action.wallet } : { ...state.face, wallet: action.wallet };
      const fields = action.sent ? { ...state.fields, recipient: '', amount: '', memo: '' } : state.fields;
      return { ...state, face, fields, stored: { lock: storedLockOf(action.wallet.doc), balance: action.wallet.balance } };
    }
    case 'error':
      return { ...state, error: action.message };
    case 'field':
      return { ...state, fields: { ...state.fields, [action.field]: action.value } };
    case 'choosePassphrase':
      if (state.face.kind !== 'create') return state;
      return { ...state, error: null, face: { ...state.face, passphrase: action.yes }, fields: forgetPassphrase(state.fields) };
  }
}

/** The balance the panel shows: the open wallet's, else the stored one's, else a dash. */
export function balanceLabel(state: PanelState): string {
  if (isOpen(state.face)) return formatAmount(state.face.wallet.balance);
  return state.stored?.balance != null ? formatAmount(state.stored.balance) : '—';
}

/**
 * The header button's figure: the balance label, with "0" in place of the
 * dash when there is no wallet at all. A stored wallet that cannot be read
 * keeps the dash: its balance is unknown, not zero.
 */
export function pillFigure(state: PanelState): string {
  const label = balanceLabel(state);
  return label === '—' && state.stored?.lock !== 'unreadable' ? '0' : label;
}

/** What the header button adds to its name when something is wrong with the wallet. */
export function pillProblem(state: PanelState): string | null {
  return !isOpen(state.face) && state.stored?.lock === 'unreadable' ? 'the wallet file cannot be read' : null;
}

/** The lock the user must keep, named in the panel's warning; unknown when the stored wallet cannot be read. */
export type LockWord = 'passkey' | 'passphrase' | 'passkey or passphrase';

export function lockWord(state: PanelState): LockWord {
  const face = state.face;
  switch (face.kind) {
    case 'create':
      return face.passphrase ? 'passphrase' : 'passkey';
    case 'unlock':
      if (face.lock === 'unreadable') return 'passkey or passphrase';
      return face.lock === 'passphrase' || (face.lock === 'legacy' && !state.passkeys) ? 'passphrase' : 'passkey';
    default:
      return lockKind(face.wallet.doc) === 'passphrase' ? 'passphrase' : 'passkey';
  }
}

/**
 * Where the panel offers "Open folder…", once at most: beside the notice of
 * a wallet file that cannot be read, else in the storage box; nowhere in an
 * ordinary browser, which keeps no folder.
 */
export function revealPlace(state: PanelState): 'notice' | 'storage' | null {
  const info = state.info;
  if (info === null || info.platform === 'web') return null;
  if (!isOpen(state.face) && state.face.kind === 'unlock' && state.face.lock === 'unreadable') return 'notice';
  return info.icloud ? null : 'storage';
}
