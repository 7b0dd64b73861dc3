import { useEffect, useRef, useState } from 'preact/hooks';
import { afterFirstPaint, lazyModule } from '../lazy';
import { WalletPill } from './WalletPill';

const walletCode = lazyModule(() => import('./WalletButton'));

/**
 * The wallet button, with its code (panel, keys, passkeys, QR) fetched after
 * the first paint. Until it arrives the pill stands in; a press on it then
 * fetches the code at once and opens the panel when it is there.
 */
export function LazyWalletButton() {
  const [loaded, setLoaded] = useState(() => walletCode.value);
  const openOnArrival = useRef(false);
  const holder = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (loaded !== undefined) return;
    let alive = true;
    const fetchCode = () =>
      walletCode.load().then(
        (module) => alive && setLoaded(module),
        () => undefined,
      );
    const cancel = afterFirstPaint(fetchCode);
    return () => {
      alive = false;
      cancel();
    };
  }, []);

  useEffect(() => {
    if (loaded === undefined || !openOnArrival.current) return;
    openOnArrival.current = false;
    holder.current?.querySelector('button')?.click();
  }, [loaded]);

  const pressEarly = () => {
    openOnArrival.current = true;
    walletCode.load().then(setLoaded, () => {
      openOnArrival.current = false;
    });
  };

  return (
    <span ref={holder} data-no-drag class="titlebar-no-drag contents">
      {loaded === undefined ? (
        <div data-no-drag class="titlebar-no-drag legible relative">
          <WalletPill label="0" open={false} onClick={pressEarly} />
        </div>
      ) : (
        <loaded.WalletButton />
      )}
    </span>
  );
}
