// A Help menu dialog: the settings dialog's surface over the top-layer backdrop, headed by its title
// and a close button. `name` prefixes its classes: `<name>-backdrop`, `<name>-dialog` and
// `<name>-header`.
import type { ReactNode } from 'react';
import { TopLayerModal } from '../../pages/ground/modal/TopLayerModal.tsx';

export interface HelpDialogProps {
  readonly title: string;
  readonly name: string;
  readonly onClose: () => void;
  /** The close button is off while the dialog is working. */
  readonly closeDisabled?: boolean;
  readonly children: ReactNode;
}

export function HelpDialog({ title, name, onClose, closeDisabled = false, children }: HelpDialogProps) {
  return (
    <TopLayerModal label={title} className={`${name}-backdrop`} onDismiss={onClose}>
      <div className={`settings-dialog ${name}-dialog`} role="dialog" aria-modal="true" aria-label={title} data-editor-keyboard-scope="local">
        <header className={`${name}-header`}>
          <h2>{title}</h2>
          <button type="button" onClick={onClose} disabled={closeDisabled}>
            關閉
          </button>
        </header>
        {children}
      </div>
    </TopLayerModal>
  );
}
