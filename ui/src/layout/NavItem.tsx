import { NavLink, type NavLinkProps } from "react-router";
import { cn } from "../lib/cn";

export type NavItemProps = Omit<NavLinkProps, "className"> & { className?: string };

/** A sidebar entry: highlighted while its path (or one below it) is current. */
export function NavItem({ className, ...props }: NavItemProps) {
  return (
    <li>
      <NavLink {...props} className={({ isActive }) => cn(className, isActive && "font-semibold text-primary")} />
    </li>
  );
}
