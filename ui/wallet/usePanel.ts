import { useCallback, useEffect, useRef } from 'preact/hooks';
import { useCurrentReducer } from '../hooks/useCurrentState';
import { normalizeAddress } from './address';
import type { OpenWallet } from './document';
import { creditDemo, readAmount, reviewRefusal, sendFromWallet } from './ledger';
import { createWallet, PasskeyWithoutPrf, passkeysAvailable, unlockWallet } from './passkey';
import { createPassphraseWallet, protectWithPassphrase, unlockPassphraseWallet } from './passphrase';
import { balanceLabel, initialPanel, isOpen, panelReducer, type Field, type Screen } from './panelState';
import { addressQr } from './qr';
import { loadStorageInfo, loadWallet, revealWalletFolder, wipeWallet } from './storage';

export const WIPE_QUESTION = 'Wipe this light wallet file? Keys + vorn0 on this storage path will be gone.';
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
  // Actions that outlive a render (an unlock awaiting its passkey) read the panel of the moment.
  const [state, dispatch, now] = useCurrentReducer(panelReducer, () => initialPanel(passkeysAvailable()));

  // Results of work started before a lock or wipe must not reopen the wallet.
  const session = useRef(0);
  const refreshes = useRef(0);

  const openWallet = () => (isOpen(now.current.face) ? now.current.face.wallet : null);

  const refresh = useCallback(async () => {
    const ticket = ++refreshes.current;
    const [doc, info] = await Promise.all([loadWallet().catch(() => null), loadStorageInfo()]);
    if (ticket === refreshes.current) dispatch({ type: 'refreshed', doc, info });
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const receiving = state.face.kind === 'receive' ? state.face.wallet : null;
  useEffect(() => {
    if (receiving === null) return;
    let current = true;
    addressQr(receiving.address).then(
      (url) => current && dispatch({ type: 'qr', wallet: receiving, url }),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [receiving]);

  /** Runs a create or unlock: one at a time, with the button's fallback message on failure. */
  const openWith = async (run: () => Promise<OpenWallet>, fallback: string, created: boolean) => {
    if (now.current.busy) return;
    const ticket = session.current;
    dispatch({ type: 'started' });
    try {
      const result = await run();
      if (ticket !== session.current) {
        result.close();
        dispatch({ type: 'settled', error: null });
        return;
      }
      openWallet()?.close();
      dispatch({ type: 'opened', wallet: result });
      if (created) void refresh();
    } catch (failure) {
      dispatch({ type: 'settled', error: messageOf(failure, fallback), passkeyWithoutPrf: failure instanceof PasskeyWithoutPrf });
    }
  };

  const lock = () => {
    session.current++;
    openWallet()?.close();
    dispatch({ type: 'locked' });
  };

  const wipe = async () => {
    if (!confirm(WIPE_QUESTION)) return;
    session.current++;
    try {
      await wipeWallet();
    } finally {
      openWallet()?.close();
      dispatch({ type: 'wiped' });
      void refresh();
    }
  };

  const reveal = async () => {
    dispatch({ type: 'error', message: null });
    const folder = await revealWalletFolder();
    if (folder === null) dispatch({ type: 'error', message: REVEAL_UNAVAILABLE });
  };

  const demo = async () => {
    const wallet = openWallet();
    if (!wallet) return;
    const ticket = session.current;
    try {
      const result = await creditDemo(wallet);
      if (ticket === session.current) dispatch({ type: 'updated', wallet: result, sent: false });
    } catch {
      // A demo credit that could not be kept leaves nothing to report.
    }
  };

  const review = () => {
    dispatch({ type: 'error', message: null });
    const wallet = openWallet();
    if (!wallet) return;
    const { recipient, amount } = now.current.fields;
    const refusal = reviewRefusal(wallet.balance, recipient, amount);
    if (refusal) dispatch({ type: 'error', message: refusal });
    else dispatch({ type: 'screen', screen: 'send2' });
  };

  const confirmSend = async () => {
    dispatch({ type: 'error', message: null });
    const wallet = openWallet();
    if (!wallet) return;
    const ticket = session.current;
    const { recipient, amount, memo } = now.current.fields;
    const note = memo.trim();
    try {
      const result = await sendFromWallet(wallet, normalizeAddress(recipient), readAmount(amount), note === '' ? undefined : note);
      if (ticket === session.current) dispatch({ type: 'updated', wallet: result, sent: true });
    } catch (failure) {
      dispatch({ type: 'error', message: messageOf(failure, 'Send failed') });
    }
  };

  const copyAddress = async () => {
    const wallet = openWallet();
    if (!wallet) return;
    try {
      await navigator.clipboard.writeText(wallet.address);
    } catch {
      copyBySelection(wallet.address);
    }
  };

  const toggle = () => {
    const opening = !now.current.open;
    dispatch({ type: 'toggle' });
    if (opening) void refresh();
  };

  const { passphrase, passphraseAgain } = state.fields;
  return {
    state,
    balanceLabel: balanceLabel(state),
    setField: (field: Field, value: string) => dispatch({ type: 'field', field, value }),
    toggle,
    close: () => dispatch({ type: 'close', clearError: false }),
    dismissOutside: () => dispatch({ type: 'close', clearError: true }),
    choosePassphrase: (yes: boolean) => dispatch({ type: 'choosePassphrase', yes }),
    createWithPasskey: () => openWith(createWallet, 'Could not create wallet', true),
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
    goTo: (screen: Screen) => dispatch({ type: 'screen', screen }),
    startSend: () => {
      dispatch({ type: 'screen', screen: 'send1' });
      dispatch({ type: 'error', message: null });
    },
  };
}

export type Panel = ReturnType<typeof usePanel>;
