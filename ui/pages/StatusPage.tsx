import { useEffect, useState } from 'preact/hooks';
import { browserStatus } from '../bridge/commands';
import type { BrowserStatus } from '../bridge/types';
import type { FooterFigures } from '../state/footerFigures';
import { DocPage } from './elements';
import { REGISTRY_HOST } from './site';
import { statusRows } from './statusRows';

export function StatusPage({ figures }: { figures: FooterFigures | null }) {
  const [status, setStatus] = useState<BrowserStatus | null>(null);

  useEffect(() => {
    let current = true;
    browserStatus().then(
      (s) => current && setStatus(s),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  return (
    <DocPage page="status" caption="vorn://status.vorn" title="Status" lead="Browser identity and nolt linkage.">
      <dl class="mt-10 divide-y divide-border rounded-xl border border-border bg-surface">
        {statusRows(status, figures, REGISTRY_HOST).map(([name, value]) => (
          <div key={name} class="flex flex-col gap-1 px-4 py-3 sm:flex-row sm:items-baseline sm:gap-4">
            <dt class="mono shrink-0 text-[0.65rem] uppercase tracking-[0.05em] text-muted sm:w-40">{name}</dt>
            <dd class="mono min-w-0 break-all text-sm text-foreground/85">{value}</dd>
          </div>
        ))}
      </dl>
    </DocPage>
  );
}
