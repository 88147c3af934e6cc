interface RowProps {
  label: string;
  value?: string;
}

function InfoRow({ label, value }: RowProps) {
  return (
    <div className="flex justify-between">
      <span className="text-gray-500">{label}</span>
      <span className="ml-4 font-semibold">{value}</span>
    </div>
  );
}

function StatusRow({ label, value }: RowProps) {
  return (
    <div className="flex justify-between text-lg">
      <span className="font-semibold">{label}</span>
      <span className="ml-4 font-semibold text-primary">{value}</span>
    </div>
  );
}

/** Reads a build value that the interface build publishes on the global object. */
function buildValue(name: "__BUILD_VERSION__" | "__BUILD_GIT_HASH__"): string | undefined {
  const value: unknown = (globalThis as Record<string, unknown>)[name];
  return value === undefined || value === null ? undefined : String(value);
}

export function HomePage() {
  return (
    <div className="flex flex-col justify-center items-center mt-20 h-max">
      <div className="text-center">
        <h1 className="font-medium text-2xl">Larkmoor Ironwood</h1>
      </div>
      <hr className="my-2 border-1 border-primary w-96" />
      <div className="space-y-1 min-w-64">
        <InfoRow label="Core Build" value="v0.0.0" />
        <InfoRow label="GUI Build" value={buildValue("__BUILD_VERSION__")} />
        <InfoRow label="Commit Hash" value={buildValue("__BUILD_GIT_HASH__")} />
        <br />
        <InfoRow label="Last Updated" value="26 Mar. 2015" />
        <InfoRow label="Last Update Check" value="26 Mar. 2015" />
      </div>
      <div className="space-y-4 mt-12 min-w-72">
        <StatusRow label="Background Service" value="Running" />
        <StatusRow label="CLI Configuration" value="Verified" />
      </div>
    </div>
  );
}
