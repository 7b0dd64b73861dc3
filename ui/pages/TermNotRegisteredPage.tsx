import { CenteredPage, Pill, Title } from './elements';
import { goesTo } from './navigation';
import type { Navigate } from './navigation';

export function TermNotRegisteredPage({
  label,
  query,
  message,
  onNavigate,
}: {
  label: string;
  query: string;
  message: string;
  onNavigate: Navigate;
}) {
  return (
    <CenteredPage page="term-unregistered">
      <p class="mono text-[0.65rem] uppercase tracking-[0.25em] text-danger">term not registered</p>
      <Title class="mt-4">{label}</Title>
      <p class="mt-4 max-w-[28rem] text-fg-55">{message}</p>
      {query && <p class="mono mt-4 max-w-[32rem] text-sm break-words text-dim">query was: {query}</p>}
      <p class="mt-6 max-w-[28rem] text-sm text-muted">
        Register names in Settings or announce a compute on the public nolt. Third parties (e.g. Google) are not available until they
        register.
      </p>
      <div class="mt-8 flex flex-wrap justify-center gap-3">
        <Pill {...goesTo(onNavigate, 'settings')}>Register a term</Pill>
        <Pill {...goesTo(onNavigate, 'registry')}>Browse registry</Pill>
        <Pill {...goesTo(onNavigate, 'home')}>Home</Pill>
      </div>
    </CenteredPage>
  );
}
