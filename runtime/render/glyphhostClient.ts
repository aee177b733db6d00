// A running glyphhost: the text-render page loaded once, then the project and one request per card
// frame, each answered by one JSON line in order. Every request has a time limit; a host that dies
// or stops answering fails its pending requests and is not used again.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';

/** The text-render page inside glyphhost's own embedded pages. */
export const TEXT_RENDER_PAGE_URL = 'korvel://localhost/text-render.html';

/** How long one request may take before the host counts as stuck. */
const REQUEST_TIMEOUT_MS = 60_000;
/** How long the host may take to start. */
const START_TIMEOUT_MS = 20_000;

export interface GlyphhostReply {
  readonly id: unknown;
  readonly ok: boolean;
  readonly error?: string;
  readonly reused?: boolean;
  readonly event?: string;
}

interface Pending {
  readonly resolve: (reply: GlyphhostReply) => void;
  readonly reject: (error: Error) => void;
  readonly timer: NodeJS.Timeout;
}

export class GlyphhostSession {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, Pending>();
  private nextId = 1;
  private buffer = '';
  private failure: Error | undefined;
  private readonly ready: Promise<void>;

  private constructor(program: string, env: NodeJS.ProcessEnv) {
    this.child = spawn(program, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    let started: (() => void) | undefined;
    let failedStart: ((error: Error) => void) | undefined;
    this.ready = new Promise<void>((resolve, reject) => {
      started = resolve;
      failedStart = reject;
    });
    const startTimer = setTimeout(() => this.fail(new Error('glyphhost did not start')), START_TIMEOUT_MS);
    let stderr = '';
    this.child.stderr.on('data', (chunk: Buffer) => {
      stderr = (stderr + chunk.toString('utf8')).slice(-4000);
    });
    this.child.stdout.on('data', (chunk: Buffer) => {
      this.buffer += chunk.toString('utf8');
      for (let feed = this.buffer.indexOf('\n'); feed >= 0; feed = this.buffer.indexOf('\n')) {
        const line = this.buffer.slice(0, feed);
        this.buffer = this.buffer.slice(feed + 1);
        let reply: GlyphhostReply;
        try {
          reply = JSON.parse(line) as GlyphhostReply;
        } catch {
          continue;
        }
        if (reply.event === 'ready') {
          clearTimeout(startTimer);
          started?.();
        } else if (reply.id === null && reply.ok === false) {
          this.fail(new Error(`glyphhost: ${reply.error ?? 'failed'}`));
        } else if (typeof reply.id === 'number') {
          const waiting = this.pending.get(reply.id);
          if (!waiting) continue;
          this.pending.delete(reply.id);
          clearTimeout(waiting.timer);
          waiting.resolve(reply);
        }
      }
    });
    this.child.on('error', (error) => this.fail(error));
    this.child.on('exit', (code, signal) => {
      clearTimeout(startTimer);
      this.fail(new Error(`glyphhost ended (${signal ?? `exit ${code}`})${stderr.trim() ? `: ${stderr.trim().split('\n').slice(-3).join(' ')}` : ''}`));
    });
    this.ready.catch(() => undefined);
    this.failStart = (error) => failedStart?.(error);
  }

  private readonly failStart: (error: Error) => void;

  /** Starts glyphhost and loads the text-render page. */
  static async start(program: string, env: NodeJS.ProcessEnv = process.env): Promise<GlyphhostSession> {
    const session = new GlyphhostSession(program, env);
    try {
      await session.ready;
      const loaded = await session.request({ type: 'load', url: TEXT_RENDER_PAGE_URL });
      if (!loaded.ok) throw new Error(`glyphhost: ${loaded.error ?? 'load failed'}`);
      return session;
    } catch (error) {
      session.close();
      throw error;
    }
  }

  private fail(error: Error): void {
    if (this.failure) return;
    this.failure = error;
    this.failStart(error);
    for (const [, waiting] of this.pending) {
      clearTimeout(waiting.timer);
      waiting.reject(error);
    }
    this.pending.clear();
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
  }

  get alive(): boolean {
    return this.failure === undefined;
  }

  /** Sends one request and resolves with its reply. */
  request(body: Record<string, unknown>): Promise<GlyphhostReply> {
    if (this.failure) return Promise.reject(this.failure);
    const id = this.nextId;
    this.nextId += 1;
    return new Promise<GlyphhostReply>((resolve, reject) => {
      const timer = setTimeout(() => this.fail(new Error('glyphhost stopped answering')), REQUEST_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, timer });
      this.child.stdin.write(`${JSON.stringify({ ...body, id })}\n`);
    });
  }

  /** Hands the page a project; later frames are drawn from it. */
  async project(project: unknown): Promise<void> {
    const reply = await this.request({ type: 'project', raw: JSON.stringify({ type: 'project', project }) });
    if (!reply.ok) throw new Error(`glyphhost: ${reply.error ?? 'project failed'}`);
  }

  /**
   * Draws one frame of a clip's card into a PNG; answers whether the previous picture was reused.
   * `mediaFills` carries the pictures of the title's media fills at this frame (asset id → PNG data).
   */
  async frame(clipId: string, frameOffset: number, width: number, height: number, outputPath: string, mediaFills?: Record<string, string>): Promise<boolean> {
    const raw = JSON.stringify({ type: 'frame', clipId, frameOffset, width, height, allLayers: true, ...(mediaFills ? { mediaFills } : {}) });
    const reply = await this.request({ type: 'frame', raw, width, height, outputPath });
    if (!reply.ok) throw new Error(`glyphhost: ${reply.error ?? 'frame failed'}`);
    return reply.reused === true;
  }

  close(): void {
    if (this.child.exitCode === null && !this.failure) this.child.stdin.end();
    this.fail(new Error('glyphhost closed'));
  }
}
