import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import type { LightWalletInfo } from '../bridge/types';
import { normalizeAddress } from './address';
import { lockKind, type OpenWallet } from './document';
import { formatAmount } from './format';
import { creditDemo, readAmount, reviewRefusal, sendFromWallet } from './ledger';
import { createWallet, passkeysAvailable, unlockWallet } from './passkey';
import { createPassphraseWallet, protectWithPassphrase, unlockPassphraseWallet } from './passphrase';
import { addressQr } from './qr';
import { loadStorageInfo, loadWallet, revealWalletFolder, wipeWallet } from './storage';

export type Screen = 'main' | 'receive' | 'send1' | 'send2';
/** How the stored wallet opens: "legacy" is a version-1 document, "unknown" a file that could not be read. */
export type StoredLock = 'passkey' | 'passphrase' | 'legacy' | 'unknown';

export const WIPE_QUESTION = 'Wipe this light wallet file? Keys + vorn0 on this storage path will be gone.';
const NO_PRF = 'Could not create wallet';
const REVEAL_UNAVAILABLE = 'Open folder only works in the NOLT app (not plain browser).';

function messageOf(failure: unknown, fallback: string): string {
  const message = (failure as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : fallback;
}

/**
 * The older copy path, for webviews that refuse the asynchronous clipboard
 * (pages on the shell's own scheme need not count as a secure context).
 */
function copyBySelection(text: string): void {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.setAttribute('data-no-drag', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  try {
    document.execCommand('copy');
  } catch {
    // Nothing more to try; the address stays on screen to copy by hand.
  } finally {
    area.remove();
  }
}

/** The wallet panel's state and actions; the open wallet exists only here, in memory. */
export function usePanel() {
  const [open, setOpen] = useState(false);
  const [wallet, setWallet] = useState<OpenWallet | null>(null);
  const [hasWallet, setHasWallet] = useState(false);
  const [storedLock, setStoredLock] = useState<StoredLock>('unknown');
  const [knownBalance, setKnownBalance] = useState<number | null>(null);
  const [info, setInfo] = useState<LightWalletInfo | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [screen, setScreen] = useState<Screen>('main');
  const [qr, setQr] = useState<string | null>(null);
  const [recipient, setRecipient] = useState('');
  const [amount, setAmount] = useState('');
  const [memo, setMemo] = useState('');
  const [passphrase, setPassphrase] = useState('');
  const [passphraseAgain, setPassphraseAgain] = useState('');
  const [preferPassphrase, setPreferPassphrase] = useState(false);
  // Set when a passkey was made but gave no PRF output: it can never hold the key.
  const [passkeyWithoutPrf, setPasskeyWithoutPrf] = useState(false);
  const [passkeys] = useState(passkeysAvailable);

  // Results of work started before a lock or wipe must not reopen the wallet.
  const session = useRef(0);
  const refreshes = useRef(0);
  const walletRef = useRef<OpenWallet | null>(null);
  walletRef.current = wallet;

  const forgetPassphrase = () => {
    setPassphrase('');
    setPassphraseAgain('');
  };

  const refresh = useCallback(async () => {
    const ticket = ++refreshes.current;
    const [doc, storage] = await Promise.all([loadWallet().catch(() => null), loadStorageInfo()]);
    if (ticket !== refreshes.current) return;
    setHasWallet(doc !== null || storage.exists);
    setKnownBalance(doc ? doc.balance : null);
    setStoredLock(doc === null ? 'unknown' : doc.version === 1 ? 'legacy' : lockKind(doc));
    setInfo(storage);
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  useEffect(() => {
    if (!wallet || screen !== 'receive') return;
    let current = true;
    addressQr(wallet.address).then(
      (url) => current && setQr(url),
      () => undefined,
    );
    return () => {
      current = false;
      setQr(null);
    };
  }, [wallet, screen]);

  const close = () => {
    setOpen(false);
    setScreen('main');
    forgetPassphrase();
  };

  const toggle = () => {
    const opening = !open;
    setOpen(opening);
    setError(null);
    setScreen('main');
    if (opening) void refresh();
    else forgetPassphrase();
  };

  const dismissOutside = () => {
    close();
    setError(null);
  };

  const opened = (result: OpenWallet) => {
    walletRef.current?.close();
    setWallet(result);
    setKnownBalance(result.balance);
    setScreen('main');
  };

  /** Runs a create or unlock: one at a time, with the button's fallback message on failure. */
  const openWith = async (run: () => Promise<OpenWallet>, fallback: string, created: boolean) => {
    if (busy) return;
    const ticket = session.current;
    setBusy(true);
    setError(null);
    try {
      const result = await run();
      if (ticket !== session.current) {
        result.close();
        return;
      }
      opened(result);
      if (created) {
        setHasWallet(true);
        void refresh();
      } else {
        setStoredLock(result.doc.version === 1 ? 'legacy' : lockKind(result.doc));
      }
    } catch (failure) {
      const message = messageOf(failure, fallback);
      setError(message);
      if (run === createWallet && message === NO_PRF) {
        setPasskeyWithoutPrf(true);
        setPreferPassphrase(true);
      }
    } finally {
      forgetPassphrase();
      setBusy(false);
    }
  };

  const lock = () => {
    session.current++;
    wallet?.close();
    setWallet(null);
    setScreen('main');
    setError(null);
  };

  const wipe = async () => {
    if (!confirm(WIPE_QUESTION)) return;
    session.current++;
    try {
      await wipeWallet();
    } finally {
      wallet?.close();
      setWallet(null);
      setHasWallet(false);
      setKnownBalance(null);
      setScreen('main');
      void refresh();
    }
  };

  const reveal = async () => {
    setError(null);
    const folder = await revealWalletFolder();
    if (folder === null) setError(REVEAL_UNAVAILABLE);
  };

  const demo = async () => {
    if (!wallet) return;
    const ticket = session.current;
    try {
      const result = await creditDemo(wallet);
      if (ticket !== session.current) return;
      setWallet(result);
      setKnownBalance(result.balance);
    } catch {
      // A demo credit that could not be kept leaves nothing to report.
    }
  };

  const review = () => {
    setError(null);
    if (!wallet) return;
    const refusal = reviewRefusal(wallet.balance, recipient, amount);
    if (refusal) setError(refusal);
    else setScreen('send2');
  };

  const confirmSend = async () => {
    setError(null);
    if (!wallet) return;
    const ticket = session.current;
    const note = memo.trim();
    try {
      const result = await sendFromWallet(wallet, normalizeAddress(recipient), readAmount(amount), note === '' ? undefined : note);
      if (ticket !== session.current) return;
      setWallet(result);
      setKnownBalance(result.balance);
      setRecipient('');
      setAmount('');
      setMemo('');
      setScreen('main');
    } catch (failure) {
      setError(messageOf(failure, 'Send failed'));
    }
  };

  const copyAddress = async () => {
    if (!wallet) return;
    try {
      await navigator.clipboard.writeText(wallet.address);
    } catch {
      copyBySelection(wallet.address);
    }
  };

  const balanceLabel = wallet ? formatAmount(wallet.balance) : knownBalance !== null ? formatAmount(knownBalance) : '—';

  return {
    open,
    wallet,
    hasWallet,
    storedLock,
    info,
    busy,
    error,
    screen,
    qr,
    passkeys,
    preferPassphrase,
    passkeyWithoutPrf,
    balanceLabel,
    fields: { recipient, amount, memo, passphrase, passphraseAgain },
    setRecipient,
    setAmount,
    setMemo,
    setPassphrase,
    setPassphraseAgain,
    toggle,
    close,
    dismissOutside,
    choosePassphrase: (yes: boolean) => {
      setPreferPassphrase(yes);
      setError(null);
      forgetPassphrase();
    },
    createWithPasskey: () => openWith(createWallet, NO_PRF, true),
    unlockWithPasskey: () => openWith(unlockWallet, 'Passkey unlock failed', false),
    createWithPassphrase: () => openWith(() => createPassphraseWallet(passphrase, passphraseAgain), 'Could not create wallet', true),
    unlockWithPassphrase: () => openWith(() => unlockPassphraseWallet(passphrase), 'Wrong passphrase', false),
    protectWithPassphrase: () => openWith(() => protectWithPassphrase(passphrase, passphraseAgain), 'Could not create wallet', false),
    lock,
    wipe,
    reveal,
    demo,
    review,
    confirmSend,
    copyAddress,
    goTo: setScreen,
    startSend: () => {
      setScreen('send1');
      setError(null);
    },
  };
}

export type Panel = ReturnType<typeof usePanel>;
