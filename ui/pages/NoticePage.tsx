import { Caption, CenteredPage } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';

export function NoticePage({
  title,
  message,
  label,
  onNavigate,
}: {
  title?: string;
  message: string;
  label?: string | null;
  onNavigate: Navigate;
}) {
  return (
    <CenteredPage page="notice" class="max-w-[28rem]" backdrop={<div aria-hidden="true" class="lattice absolute inset-0 opacity-60" />}>
      <Caption>{label ? `vorn://${label}.vorn` : 'vorn://'}</Caption>
      <h1 class="mt-4 text-3xl font-thin tracking-wide text-foreground">{title || 'Not found'}</h1>
      <p class="mt-4 leading-relaxed text-fg-55">{message}</p>
      <div class="mt-8 flex flex-wrap justify-center gap-3">
        <button type="button" class="btn btn-primary" {...goesTo(onNavigate, 'home')}>
          Home
        </button>
        <button type="button" class="btn" {...goesTo(onNavigate, 'registry')}>
          Registry
        </button>
        <button type="button" class="btn" {...goesTo(onNavigate, 'help')}>
          Help
        </button>
      </div>
    </CenteredPage>
  );
}
