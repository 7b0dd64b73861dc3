import { isValidAddress, normalizeAddress } from './address';
import { shortRandomId } from './bytes';
import { appendRecord, type OpenWallet, type WalletTx } from './document';
import { saveWallet } from './storage';

// Sends and demo credits only change the balance and records kept on this
// device; nothing goes over the network.

export const DEMO_CREDIT = 12.5;
export const DEMO_MEMO = 'demo credit · this device only';
/** Lets a send of exactly the balance through despite floating-point drift. */
export const SEND_TOLERANCE = 1e-12;

/** The refusal of a send, in the order the checks are made, or null. */
export function sendRefusal(balance: number, ownAddress: string, recipient: string, amount: number): string | null {
  if (!isValidAddress(recipient)) return 'Invalid vorn0 address';
  if (!(amount > 0) || !Number.isFinite(amount)) return 'Amount must be positive';
  if (amount > balance + SEND_TOLERANCE) return 'Insufficient VORN on this device';
  if (normalizeAddress(recipient) === normalizeAddress(ownAddress)) return 'Cannot send to yourself';
  return null;
}

export async function sendFromWallet(wallet: OpenWallet, recipient: string, amount: number, memo?: string): Promise<OpenWallet> {
  const refusal = sendRefusal(wallet.balance, wallet.address, recipient, amount);
  if (refusal) throw new Error(refusal);
  const tx: WalletTx = {
    id: `send_${shortRandomId()}`,
    kind: 'send',
    at: new Date().toISOString(),
    amount,
    counterparty: normalizeAddress(recipient),
  };
  const note = memo?.trim();
  if (note) tx.memo = note;
  const doc = { ...wallet.doc, balance: wallet.balance - amount, txs: appendRecord(wallet.doc.txs, tx) };
  await saveWallet(doc);
  return wallet.withDocument(doc);
}

export async function creditDemo(wallet: OpenWallet, amount: number = DEMO_CREDIT): Promise<OpenWallet> {
  const tx: WalletTx = { id: `demo_${shortRandomId()}`, kind: 'demo', at: new Date().toISOString(), amount, memo: DEMO_MEMO };
  const doc = { ...wallet.doc, balance: wallet.balance + amount, txs: appendRecord(wallet.doc.txs, tx) };
  await saveWallet(doc);
  return wallet.withDocument(doc);
}

/** The amount field as the panel reads it: the whole text as a number, empty as 0. */
export function readAmount(input: string): number {
  return Number(input);
}

/** The panel's checks before the confirmation step: no tolerance, panel wording. */
export function reviewRefusal(balance: number, recipientInput: string, amountInput: string): string | null {
  if (!isValidAddress(normalizeAddress(recipientInput))) return 'Enter a valid vorn0 address (starts with vorn01…)';
  const amount = readAmount(amountInput);
  if (!(amount > 0) || !Number.isFinite(amount)) return 'Enter a positive amount';
  if (amount > balance) return 'Not enough VORN on this device';
  return null;
}
