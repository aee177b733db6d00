import { Component, type ErrorInfo, type ReactNode } from 'react';

export interface PanelErrorBoundaryProps {
  readonly label: string;
  readonly className?: string;
  // The failure is cleared by itself when this key changes (for example a different project).
  readonly resetKey: string;
  readonly onError?: (error: Error, info: ErrorInfo) => void;
  readonly children?: ReactNode;
}

interface PanelErrorBoundaryState {
  readonly error: Error | null;
  readonly failedKey: string | null;
}

// Keeps a panel that fails while drawing from taking the editor down: it shows what went wrong in
// place of the panel and offers another try.
export class PanelErrorBoundary extends Component<PanelErrorBoundaryProps, PanelErrorBoundaryState> {
  override state: PanelErrorBoundaryState = { error: null, failedKey: null };

  static getDerivedStateFromError(error: unknown): Partial<PanelErrorBoundaryState> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: PanelErrorBoundaryProps, state: PanelErrorBoundaryState): Partial<PanelErrorBoundaryState> | null {
    if (state.error && state.failedKey !== null && state.failedKey !== props.resetKey) {
      return { error: null, failedKey: null };
    }
    if (state.error && state.failedKey === null) return { failedKey: props.resetKey };
    return null;
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    try {
      this.props.onError?.(error, info);
    } catch {
      // A failing report must not fail the boundary.
    }
  }

  private readonly retry = () => this.setState({ error: null, failedKey: null });

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    const className = ['panel', 'panel-error', this.props.className].filter(Boolean).join(' ');
    return (
      <section className={className} role="alert" aria-label={`${this.props.label} error`}>
        <p className="panel-error-eyebrow">{this.props.label}</p>
        <h2 className="panel-error-title">這個面板暫時無法顯示</h2>
        <p className="panel-error-message">{error.message || '發生未知錯誤。'}</p>
        <button type="button" onClick={this.retry}>
          重新嘗試
        </button>
      </section>
    );
  }
}
