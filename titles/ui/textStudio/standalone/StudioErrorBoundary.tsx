import { Component, type ErrorInfo, type ReactNode } from 'react';

interface StudioErrorBoundaryProps {
  /** Where a render failure is reported besides the boundary's own message (the crash box). */
  readonly report?: (text: string) => void;
  readonly children?: ReactNode;
}

interface StudioErrorBoundaryState {
  readonly error: Error | null;
  /** Bumped by "再試一次", so the studio is built anew instead of reusing the failed tree. */
  readonly attempt: number;
}

// A studio that fails while drawing shows what went wrong and a button that draws it again.
export class StudioErrorBoundary extends Component<StudioErrorBoundaryProps, StudioErrorBoundaryState> {
  override state: StudioErrorBoundaryState = { error: null, attempt: 0 };

  static getDerivedStateFromError(error: unknown): Partial<StudioErrorBoundaryState> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    try {
      this.props.report?.(`字卡工作室出錯：${error.message}\n${error.stack ?? ''}\n${info.componentStack ?? ''}\n`);
    } catch {
      // The report is a courtesy; the boundary's message is shown either way.
    }
  }

  private readonly retry = () => this.setState((state) => ({ error: null, attempt: state.attempt + 1 }));

  override render(): ReactNode {
    const { error, attempt } = this.state;
    if (!error) return <StudioAttempt key={attempt}>{this.props.children}</StudioAttempt>;
    return (
      <div className="standalone-studio-error" role="alert">
        <h1>字卡工作室出錯了</h1>
        <p>{error.message}</p>
        <button type="button" onClick={this.retry}>
          再試一次
        </button>
      </div>
    );
  }
}

function StudioAttempt({ children }: { readonly children?: ReactNode }): ReactNode {
  return children;
}
