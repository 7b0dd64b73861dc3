import { Caption, CenteredPage, WebLink } from './elements';
import { REGISTRY_BASE } from '../bridge/config';
import { REGISTRY_HOST } from './site';

export function SitePage() {
  return (
    <CenteredPage
      page="site"
      backdrop={
        <>
          <div aria-hidden="true" class="hero-glow absolute inset-0" />
          <div aria-hidden="true" class="noise" />
        </>
      }
    >
      <Caption>vorn://vorn.vorn</Caption>
      {/* The trailing letter spacing, matched before the first letter, keeps the word centred. */}
      <h1 class="mt-10 pl-[0.35em] text-2xl font-thin tracking-[0.35em] text-foreground/90 sm:text-3xl" data-centred-word>
        Soon...
      </h1>
      <WebLink
        href={REGISTRY_BASE}
        class="mono mt-10 pl-[0.18em] text-[0.7rem] uppercase tracking-[0.18em] text-dim transition-colors hover:text-foreground/70"
      >
        {REGISTRY_HOST}
      </WebLink>
    </CenteredPage>
  );
}
