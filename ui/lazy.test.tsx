// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { lazyModule, lazyPage } from './lazy';

const presses = vi.hoisted(() => ({ count: 0 }));
vi.mock('./wallet/WalletButton', () => ({
  WalletButton: () => (
    <button type="button" aria-label="loaded wallet" onClick={() => presses.count++}>
      loaded
    </button>
  ),
}));
const { LazyWalletButton } = await import('./wallet/LazyWalletButton');

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
  presses.count = 0;
});
afterEach(() => {
  render(null, root);
  root.remove();
});

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

describe('lazyModule', () => {
  it('fetches once for callers that overlap, and again only after a failure', async () => {
    let attempts = 0;
    const code = lazyModule(async () => {
      attempts++;
      if (attempts === 1) throw new Error('offline');
      return { answer: 42 };
    });
    await expect(Promise.all([code.load(), code.load()])).rejects.toThrow('offline');
    expect(attempts).toBe(1);
    expect(code.value).toBeUndefined();
    const [a, b] = await Promise.all([code.load(), code.load()]);
    expect(a).toBe(b);
    await code.load();
    expect(attempts).toBe(2);
    expect(code.value).toEqual({ answer: 42 });
  });
});

describe('lazyPage', () => {
  it('draws nothing until the code is there, then the page with its props; later showings draw at once', async () => {
    let arrive: () => void = () => undefined;
    const gate = new Promise<void>((r) => (arrive = r));
    const Page = lazyPage(async () => {
      await gate;
      return ({ name }: { name: string }) => <p>hello {name}</p>;
    });
    await act(async () => render(<Page name="vorn" />, root));
    expect(root.innerHTML).toBe('');
    await act(async () => arrive());
    await settle();
    expect(root.textContent).toBe('hello vorn');
    render(null, root);
    await act(async () => render(<Page name="again" />, root));
    expect(root.textContent).toBe('hello again');
  });
});

describe('LazyWalletButton', () => {
  it('stands in with the same pill, and a press before the code arrives opens the loaded button once', async () => {
    await act(async () => render(<LazyWalletButton />, root));
    const pill = root.querySelector<HTMLButtonElement>('button[data-wallet-pill]');
    expect(pill?.textContent).toBe('VORN 0');
    expect(pill?.getAttribute('aria-expanded')).toBe('false');
    await act(async () => pill?.click());
    // The module arrives through the test runner's own loader, which may take
    // any number of turns of the event loop on a busy machine.
    await vi.waitFor(() => expect(root.querySelector('button[aria-label="loaded wallet"]')).not.toBeNull(), { timeout: 10_000 });
    await settle();
    expect(presses.count).toBe(1);
  });
});
