import type { ComponentChildren } from 'preact';

// Small building blocks of the panel. Every element carries the no-drag
// marker and class: the panel hangs from the header, which moves the window.

export function TextButton({
  children,
  onClick,
  danger = false,
  wide = false,
}: {
  children: ComponentChildren;
  onClick: () => void;
  danger?: boolean;
  wide?: boolean;
}) {
  const tone = danger ? 'text-danger hover:bg-danger/10' : 'text-muted hover:bg-surface-2 hover:text-foreground';
  return (
    <button
      type="button"
      data-no-drag
      class={`titlebar-no-drag mono rounded-md px-2 py-1 text-[0.7rem] transition-colors ${tone} ${wide ? 'w-full' : ''}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function PrimaryButton({
  children,
  onClick,
  disabled = false,
}: {
  children: ComponentChildren;
  onClick: () => void;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      data-no-drag
      class="titlebar-no-drag btn btn-primary w-full disabled:cursor-wait disabled:opacity-60"
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function Button({ children, onClick }: { children: ComponentChildren; onClick: () => void }) {
  return (
    <button type="button" data-no-drag class="titlebar-no-drag btn w-full" onClick={onClick}>
      {children}
    </button>
  );
}

export function Field({
  label,
  value,
  onInput,
  placeholder,
  mono = false,
  type = 'text',
  inputMode,
  autoComplete = 'off',
  onEnter,
}: {
  label: string;
  value: string;
  onInput: (value: string) => void;
  placeholder?: string;
  mono?: boolean;
  type?: 'text' | 'password';
  inputMode?: 'decimal' | 'text';
  autoComplete?: string;
  onEnter?: () => void;
}) {
  return (
    <label data-no-drag class="titlebar-no-drag flex flex-col gap-1">
      <span data-no-drag class="titlebar-no-drag text-[0.7rem] text-muted">
        {label}
      </span>
      <input
        data-no-drag
        class={`titlebar-no-drag w-full rounded-md border border-border bg-surface px-2.5 py-1.5 text-[0.8rem] text-foreground outline-none placeholder:text-dim focus:border-foreground/40 focus:bg-surface-2 ${mono ? 'mono' : ''}`}
        type={type as 'text'}
        value={value}
        placeholder={placeholder}
        inputMode={inputMode}
        autocomplete={autoComplete}
        spellcheck={false}
        onInput={(e) => onInput(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && onEnter) onEnter();
        }}
      />
    </label>
  );
}

export function Caption({ children }: { children: ComponentChildren }) {
  return (
    <p data-no-drag class="titlebar-no-drag mono text-center text-[0.65rem] text-dim">
      {children}
    </p>
  );
}

export function Notice({ children }: { children: ComponentChildren }) {
  return (
    <p
      data-no-drag
      class="titlebar-no-drag rounded-md border border-border bg-surface px-3 py-2 text-[0.75rem] leading-relaxed text-foreground/80"
    >
      {children}
    </p>
  );
}
