// One titled section of the settings dialog, with an optional badge after its title.
import type { ReactNode } from 'react';

export function SettingsSection({ title, badge, children }: { readonly title: string; readonly badge?: string; readonly children: ReactNode }) {
  return (
    <section className="settings-section">
      <h3>
        {title}
        {badge && <span className="settings-badge">{badge}</span>}
      </h3>
      {children}
    </section>
  );
}
